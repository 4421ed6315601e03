// array-report as a process: what reaches its standard output and standard error, and its exit
// status. Its standard input is always an open pipe that nobody writes to, so a program that
// read it would hang (and the test time out) instead of finishing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

enum class Output {
    file,     // a regular file
    packets,  // a channel that keeps each write apart
    closed,   // no standard output at all
    full,     // a device on which every write fails for lack of space
};

struct Outcome {
    int status = -1;
    std::string out;                  // everything written to standard output
    std::vector<std::string> writes;  // the writes one by one, for Output::packets
    std::string err;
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
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

// Wine shows the host's root as drive Z:; elsewhere there is no full device.
Handle open_full_device()
{
    return Handle(CreateFileA(R"(Z:\dev\full)", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, 0, nullptr));
}

Outcome run_program(const std::vector<std::string>& arguments, Output output)
{
    Outcome run;
    std::string command_line = ARRAY_REPORT_PROGRAM;
    for (const std::string& argument : arguments) command_line += " " + argument;  // no quoting needed here

    HANDLE input_read = nullptr;
    HANDLE input_write = nullptr;
    if (!CreatePipe(&input_read, &input_write, &inheritable, 0)) ADD_FAILURE() << "CreatePipe: " << GetLastError();
    Handle input(input_read);
    Handle input_writer(input_write);  // held open until the program has ended
    SetHandleInformation(input_writer.get(), HANDLE_FLAG_INHERIT, 0);

    Handle out_file;
    Handle packet_reader;
    Handle packet_writer;
    HANDLE out = nullptr;
    switch (output) {
    case Output::file:
        out_file = temporary_file();
        out = out_file.get();
        break;
    case Output::packets: {
        const std::string name = R"(\\.\pipe\array-report-test-)" + std::to_string(GetCurrentProcessId());
        packet_reader =
            Handle(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 65536, 0, nullptr));
        packet_writer = Handle(CreateFileA(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
        out = packet_writer.get();
        break;
    }
    case Output::closed:
        break;
    case Output::full:
        out_file = open_full_device();
        if (out_file.get() == nullptr) return run;
        out = out_file.get();
        break;
    }
    Handle err_file = temporary_file();
    if (output != Output::closed && out == nullptr) ADD_FAILURE() << "no standard output for the program";
    if (err_file.get() == nullptr) ADD_FAILURE() << "no standard error for the program";

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = out;
    startup.hStdError = err_file.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "CreateProcess " << command_line << ": " << GetLastError();
        return run;
    }
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    run.status = static_cast<int>(status);

    if (output == Output::packets) {
        packet_writer.reset();
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(packet_reader.get(), buffer, sizeof buffer, &got, nullptr)) {
            run.writes.emplace_back(buffer, got);
            run.out.append(buffer, got);
        }
    } else if (output == Output::file) {
        run.out = read_from_start(out_file);
    }
    run.err = read_from_start(err_file);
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

Outcome run_program(const std::vector<std::string>& arguments, Output output)
{
    Outcome run;
    int input_pipe[2];
    if (pipe2(input_pipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    Descriptor input(input_pipe[0]);
    Descriptor input_writer(input_pipe[1]);  // held open until the program has ended

    Descriptor out_file;
    Descriptor packet_reader;
    Descriptor packet_writer;
    switch (output) {
    case Output::file:
        out_file = temporary_file();
        break;
    case Output::packets: {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        packet_reader = Descriptor(pair[0]);
        packet_writer = Descriptor(pair[1]);
        break;
    }
    case Output::closed:
        break;
    case Output::full:
        out_file = Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC));
        if (out_file.get() < 0) ADD_FAILURE() << "/dev/full: " << std::strerror(errno);
        break;
    }
    const Descriptor err_file = temporary_file();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.get(), STDIN_FILENO);
    if (output == Output::closed)
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&actions, output == Output::packets ? packet_writer.get() : out_file.get(),
                                         STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_file.get(), STDERR_FILENO);

    std::string program = std::string("./") + ARRAY_REPORT_PROGRAM;
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn " << program << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    if (output == Output::packets) {
        packet_writer.reset();
        char buffer[4096];
        ssize_t got = 0;
        while ((got = recv(packet_reader.get(), buffer, sizeof buffer, 0)) > 0) {
            run.writes.emplace_back(buffer, static_cast<std::size_t>(got));
            run.out.append(buffer, static_cast<std::size_t>(got));
        }
    } else if (output == Output::file) {
        run.out = read_from_start(out_file);
    }
    run.err = read_from_start(err_file);
    return run;
}

bool full_device_available()
{
    return true;
}

#endif

const std::string report = "15" + newline + "180" + newline + "0" + newline;

TEST(Process, WritesTheReportAndSucceeds)
{
    const Outcome run = run_program({}, Output::file);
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
        const Outcome run = run_program(arguments, Output::file);
        EXPECT_EQ(run.out, report);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(Process, FlushesEachLineAsItsOwnWrite)
{
    const Outcome run = run_program({}, Output::packets);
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
        // name                      output           reason
        {"standard output closed",  Output::closed,  EBADF},
        {"full device",             Output::full,    ENOSPC},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.output == Output::full && !full_device_available()) {
            std::cout << "skipped: no full device here\n";
            continue;
        }
        const Outcome run = run_program({}, row.output);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("array-report: write error: ") + std::strerror(row.error) + newline);
        EXPECT_EQ(run.status, 1);
    }
}

}  // namespace
