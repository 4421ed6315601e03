// array-report as a process: what reaches its standard output and standard error, and its exit
// status. Its standard input is always an open pipe that nobody writes to, so a program that
// read it would hang (and the test time out) instead of finishing.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#endif

namespace {

enum class Output {
    file,         // a regular file
    packets,      // a channel that keeps each write apart
    closed,       // no stream at all
    full,         // a device on which every write fails for lack of space
    broken_pipe,  // a pipe whose reading end is already closed
    nearly_full,  // a pipe with room for two more bytes, on which a write that does not fit fails
};

// A write of this many bytes to standard output fails with this errno (Linux, by a seccomp filter).
struct FailingWrite {
    unsigned size;
    int error;
};

struct Setup {
    std::vector<std::string> arguments{};
    Output out = Output::file;
    Output err = Output::file;  // file or packets
    bool sigpipe_ignored = false;
    std::vector<FailingWrite> failing_writes{};
};

struct Outcome {
    int status = -1;                  // the exit status, or 128 + the signal that ended it
    std::string out;                  // what reached standard output
    std::vector<std::string> writes;  // the writes to standard output one by one, for Output::packets
    std::string err;
    std::vector<std::string> err_writes;
    bool filter_refused = false;  // the system would not install the seccomp filter
};

#ifdef _WIN32

const std::string newline = "\r\n";

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    void reset()
    {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

Handle temporary_file()
{
    char folder[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "art", 0, path) == 0) return Handle();
    return Handle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

std::string read_from_start(const Handle& file)
{
    std::string text;
    SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) text.append(buffer, got);
    return text;
}

// Wine shows the host's root as drive Z:; elsewhere there is no full device.
Handle open_full_device()
{
    return Handle(CreateFileA(R"(Z:\dev\full)", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, 0, nullptr));
}

// A stream for the program, and what the test reads back from it.
struct Stream {
    Handle file;    // for Output::file and Output::full
    Handle reader;  // for Output::packets
    Handle writer;  // the program's end of a pipe
    HANDLE given = nullptr;

    Stream(Output output, const char* name)
    {
        switch (output) {
        case Output::file:
            file = temporary_file();
            given = file.get();
            break;
        case Output::full:
            file = open_full_device();
            given = file.get();
            break;
        case Output::packets: {
            const std::string path =
                R"(\\.\pipe\array-report-test-)" + std::to_string(GetCurrentProcessId()) + "-" + name;
            reader = Handle(CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND,
                                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 65536, 0,
                                             nullptr));
            writer = Handle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
            given = writer.get();
            break;
        }
        case Output::broken_pipe: {
            HANDLE read_end = nullptr;
            HANDLE write_end = nullptr;
            if (CreatePipe(&read_end, &write_end, &inheritable, 0) != 0) {
                CloseHandle(read_end);
                writer = Handle(write_end);
                given = writer.get();
            }
            break;
        }
        case Output::closed:
        case Output::nearly_full:
            break;
        }
        if (output != Output::closed && given == nullptr) ADD_FAILURE() << "no " << name << " for the program";
    }

    // Once the program has ended.
    void collect(std::string& text, std::vector<std::string>& writes)
    {
        if (reader.get() != nullptr) {
            writer.reset();
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) != 0) {
                writes.emplace_back(buffer, got);
                text.append(buffer, got);
            }
        } else if (file.get() != nullptr && GetFileType(file.get()) == FILE_TYPE_DISK) {
            text = read_from_start(file);
        }
    }
};

Outcome run_program(const Setup& setup)
{
    Outcome run;
    std::string command_line = ARRAY_REPORT_PROGRAM;
    for (const std::string& argument : setup.arguments) command_line += " " + argument;  // no quoting needed here

    HANDLE input_read = nullptr;
    HANDLE input_write = nullptr;
    if (CreatePipe(&input_read, &input_write, &inheritable, 0) == 0) ADD_FAILURE() << "CreatePipe: " << GetLastError();
    Handle input(input_read);
    Handle input_writer(input_write);  // held open until the program has ended
    SetHandleInformation(input_writer.get(), HANDLE_FLAG_INHERIT, 0);

    Stream out(setup.out, "stdout");
    Stream err(setup.err, "stderr");

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = out.given;
    startup.hStdError = err.given;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
        0) {
        ADD_FAILURE() << "CreateProcess " << command_line << ": " << GetLastError();
        return run;
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    run.status = static_cast<int>(status);
    out.collect(run.out, run.writes);
    err.collect(run.err, run.err_writes);
    return run;
}

bool full_device_available()
{
    return open_full_device().get() != nullptr;
}

#else

const std::string newline = "\n";

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Created close-on-exec; the child's dup2 onto its standard streams clears that flag.
Descriptor temporary_file()
{
    char path[] = "/tmp/array-report-test-XXXXXX";
    const int fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0) unlink(path);
    return Descriptor(fd);
}

std::string read_from_start(const Descriptor& file)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    off_t offset = 0;
    while ((got = pread(file.get(), buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return text;
}

std::pair<Descriptor, Descriptor> make_pipe()
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// A stream for the program, and what the test reads back from it.
struct Stream {
    Descriptor file;    // for Output::file and Output::full
    Descriptor reader;  // for Output::packets and Output::nearly_full
    Descriptor writer;  // the program's end of a socket or pipe
    int given = -1;
    std::size_t filled = 0;  // bytes put into a nearly full pipe beforehand

    explicit Stream(Output output)
    {
        switch (output) {
        case Output::file:
            file = temporary_file();
            given = file.get();
            break;
        case Output::full:
            file = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
            given = file.get();
            break;
        case Output::packets: {
            int pair[2] = {-1, -1};
            if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
                ADD_FAILURE() << "socketpair: " << std::strerror(errno);
            reader = Descriptor(pair[0]);
            writer = Descriptor(pair[1]);
            given = writer.get();
            break;
        }
        case Output::broken_pipe:
            writer = make_pipe().second;
            given = writer.get();
            break;
        case Output::nearly_full: {
            // A pipe of one page that holds all but two bytes. A write of up to a page must go in
            // whole, so with the pipe non-blocking, writes of three and four bytes fail at once
            // (EAGAIN) and one of two bytes goes in.
            std::tie(reader, writer) = make_pipe();
            const int size = fcntl(writer.get(), F_SETPIPE_SZ, 4096);
            if (size < 2) ADD_FAILURE() << "F_SETPIPE_SZ: " << std::strerror(errno);
            const std::string filling(static_cast<std::size_t>(size - 2), 'x');
            if (write(writer.get(), filling.data(), filling.size()) != static_cast<ssize_t>(filling.size()))
                ADD_FAILURE() << "filling the pipe: " << std::strerror(errno);
            filled = filling.size();
            fcntl(writer.get(), F_SETFL, fcntl(writer.get(), F_GETFL) | O_NONBLOCK);
            given = writer.get();
            break;
        }
        case Output::closed:
            break;
        }
        if (output != Output::closed && given < 0) ADD_FAILURE() << "no stream for the program";
    }

    // Once the program has ended.
    void collect(Output output, std::string& text, std::vector<std::string>& writes)
    {
        writer.reset();
        char buffer[4096];
        ssize_t got = 0;
        if (output == Output::packets) {
            while ((got = recv(reader.get(), buffer, sizeof buffer, 0)) > 0) {
                writes.emplace_back(buffer, static_cast<std::size_t>(got));
                text.append(buffer, static_cast<std::size_t>(got));
            }
        } else if (output == Output::nearly_full) {
            while ((got = read(reader.get(), buffer, sizeof buffer)) > 0)
                text.append(buffer, static_cast<std::size_t>(got));
            text.erase(0, filled);
        } else if (output == Output::file) {
            text = read_from_start(file);
        }
    }
};

// The child's status when it could not install its filter.
constexpr int no_filter_status = 125;

#if defined(__x86_64__)
constexpr std::uint32_t audit_arch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr std::uint32_t audit_arch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr std::uint32_t audit_arch = AUDIT_ARCH_AARCH64;
#elif defined(__s390x__)
constexpr std::uint32_t audit_arch = AUDIT_ARCH_S390X;
#else
constexpr std::uint32_t audit_arch = 0;  // no filter: the test that needs one is skipped
#endif

// A seccomp program that fails write(1, ..., size) with the errno of its row and allows every
// other call. It compares the low halves of the 64-bit arguments.
std::vector<sock_filter> seccomp_filter(const std::vector<FailingWrite>& failing)
{
    constexpr std::uint32_t low_half = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4;
    auto argument = [](std::size_t index) {
        return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + sizeof(std::uint64_t) * index + low_half);
    };
    auto jump_unless = [](std::uint32_t value, std::size_t skip) {
        return sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, static_cast<std::uint8_t>(skip));
    };
    // A failed check jumps past the rows' instructions, two each, to the final ALLOW.
    const std::size_t rest = 2 * failing.size();
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jump_unless(audit_arch, 5 + rest),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        jump_unless(SYS_write, 3 + rest),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(0)),
        jump_unless(STDOUT_FILENO, 1 + rest),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)),
    };
    for (const FailingWrite& row : failing) {
        program.push_back(jump_unless(row.size, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(row.error)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

struct StandardStreams {
    int in, out, err;
};

// fork and exec with the filter installed in between, which posix_spawn cannot do. The child
// makes only async-signal-safe calls.
pid_t spawn_filtered(const std::vector<char*>& argv, std::vector<sock_filter>& filter, StandardStreams streams)
{
    sock_fprog program{};
    program.len = static_cast<unsigned short>(filter.size());
    program.filter = filter.data();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    signal(SIGPIPE, SIG_DFL);
    if (dup2(streams.in, STDIN_FILENO) < 0 || dup2(streams.out, STDOUT_FILENO) < 0 ||
        dup2(streams.err, STDERR_FILENO) < 0)
        _exit(127);
    if (audit_arch == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(no_filter_status);
    execvp(argv.front(), argv.data());
    _exit(127);
}

Outcome run_program(const Setup& setup)
{
    Outcome run;
    auto [input, input_writer] = make_pipe();  // the writing end is held open until the program has ended
    Stream out(setup.out);
    Stream err(setup.err);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO);
    if (setup.out == Output::closed)
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&actions, out.given, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.given, STDERR_FILENO);

    // The program starts with SIGPIPE at its default, or ignored as a parent may leave it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &sigpipe);
    posix_spawnattr_setflags(&attributes, setup.sigpipe_ignored ? 0 : POSIX_SPAWN_SETSIGDEF);
    struct sigaction previous {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    // Built for another machine, the program runs under the same emulator as the tests.
    std::vector<std::string> command;
#ifdef ARRAY_REPORT_EMULATOR
    command = {ARRAY_REPORT_EMULATOR};
#endif
    command.push_back(std::string("./") + ARRAY_REPORT_PROGRAM);
    command.insert(command.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int spawned = 0;
    if (setup.failing_writes.empty()) {
        spawned = posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    } else {
        std::vector<sock_filter> filter = seccomp_filter(setup.failing_writes);
        pid = spawn_filtered(argv, filter, {input.get(), out.given, err.given});
        if (pid < 0) spawned = errno;
    }
    sigaction(SIGPIPE, &previous, nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn " << argv.front() << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!setup.failing_writes.empty() && run.status == no_filter_status) {
        run.filter_refused = true;
        return run;
    }
    out.collect(setup.out, run.out, run.writes);
    err.collect(setup.err, run.err, run.err_writes);
    return run;
}

bool full_device_available()
{
    return true;
}

#endif

const std::string report = "15" + newline + "180" + newline + "0" + newline;

std::string diagnostic(int error)
{
    return std::string("array-report: write error: ") + std::strerror(error) + newline;
}

TEST(Process, WritesTheReportAndSucceeds)
{
    const Outcome run = run_program({});
    EXPECT_EQ(run.out, report);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Process, IgnoresItsArguments)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {"--help"}, {"--version"}, {"-"}, {"1", "2", "3"}, {"x", "--", "-n"},
    };
    for (const std::vector<std::string>& arguments : argument_lists) {
        SCOPED_TRACE(arguments.front() + " ...");
        const Outcome run = run_program({.arguments = arguments});
        EXPECT_EQ(run.out, report);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(Process, FlushesEachLineAsItsOwnWrite)
{
    const Outcome run = run_program({.out = Output::packets});
    EXPECT_EQ(run.writes, (std::vector<std::string>{"15" + newline, "180" + newline, "0" + newline}));
    EXPECT_EQ(run.status, 0);
}

// Lost output is a failure: one line on standard error with the system's reason, and status 1.
TEST(Process, ReportsAFailedWrite)
{
    struct Row {
        const char* name;
        Output output;
        int error;
    };
    // clang-format off
    const Row rows[] = {
        // name                      output               reason
        {"standard output closed",  Output::closed,      EBADF},
        {"full device",             Output::full,        ENOSPC},
#ifdef _WIN32
        // Windows has no SIGPIPE: the write itself fails.
        {"pipe without a reader",   Output::broken_pipe, EPIPE},
#endif
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.output == Output::full && !full_device_available()) {
            std::cout << "skipped: no full device here\n";
            continue;
        }
        const Outcome run = run_program({.out = row.output});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, diagnostic(row.error));
        EXPECT_EQ(run.status, 1);
    }
}

// The diagnostic leaves in one write, so that it stays one line among other programs' output.
TEST(Process, WritesTheDiagnosticInOneWrite)
{
    if (!full_device_available()) GTEST_SKIP() << "no full device here";
    const Outcome run = run_program({.out = Output::full, .err = Output::packets});
    EXPECT_EQ(run.err_writes, std::vector<std::string>{diagnostic(ENOSPC)});
    EXPECT_EQ(run.status, 1);
}

#ifndef _WIN32
// A line that fails does not stop the report: the first two lines do not fit into the pipe, the
// last one does and arrives, and the diagnostic names the first failure.
TEST(Process, WritesTheLaterLinesAfterAFailedOne)
{
    const Outcome run = run_program({.out = Output::nearly_full});
    EXPECT_EQ(run.out, "0" + newline);
    EXPECT_EQ(run.err, diagnostic(EAGAIN));
    EXPECT_EQ(run.status, 1);
}

// When the lines fail for different reasons, the diagnostic gives the first line's. The filter
// fails writes by their size: the lines are 3, 4 and 2 bytes long.
TEST(Process, ReportsTheFirstFailuresReason)
{
#ifdef ARRAY_REPORT_EMULATOR
    GTEST_SKIP() << "a seccomp filter would judge the emulator's own calls";
#endif
    struct Row {
        const char* name;
        std::vector<FailingWrite> failing;
        std::string out;
        int error;
    };
    // clang-format off
    const std::vector<Row> rows = {
        // name                          failing writes: bytes, errno    what arrives                      reason
        {"ENOSPC, then EIO",            {{3, ENOSPC}, {4, EIO}},         "0" + newline,                    ENOSPC},
        {"EIO, then ENOSPC",            {{3, EIO}, {4, ENOSPC}},         "0" + newline,                    EIO},
        {"only the second line, EIO",   {{4, EIO}},                      "15" + newline + "0" + newline,     EIO},
        {"only the last line, ENOSPC",  {{2, ENOSPC}},                   "15" + newline + "180" + newline,   ENOSPC},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = run_program({.failing_writes = row.failing});
        if (run.filter_refused) GTEST_SKIP() << "this system does not let a process install a seccomp filter";
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, diagnostic(row.error));
        EXPECT_EQ(run.status, 1);
    }
}

// As other Unix programs do, it ends by SIGPIPE on a pipe that nobody reads; with the signal
// ignored, the failed write is reported like any other.
TEST(Process, EndsBySigpipeOnAPipeWithoutAReader)
{
    const Outcome by_signal = run_program({.out = Output::broken_pipe});
    EXPECT_EQ(by_signal.status, 128 + SIGPIPE);
    EXPECT_EQ(by_signal.err, "");

    const Outcome ignored = run_program({.out = Output::broken_pipe, .sigpipe_ignored = true});
    EXPECT_EQ(ignored.err, diagnostic(EPIPE));
    EXPECT_EQ(ignored.status, 1);
}
#endif

}  // namespace
