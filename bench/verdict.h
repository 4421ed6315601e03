// The spread of a speed ratio over the repetitions of a benchmark run, and the verdict that it
// gives against a target: met, MISSED, or within the noise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace verdicts {

// The middle half of a ratio's values over the repetitions: its first and third quartiles.
struct Spread {
    double low = 0.0;
    double high = 0.0;
};

// The value a fraction of the way along sorted values, between neighbours where it falls between
// them.
inline double quantile(const std::vector<double>& sorted, double fraction)
{
    const double position = fraction * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] * (1.0 - weight) + sorted[above] * weight;
}

// Repetition k of every benchmark runs in the same round, in an order shuffled afresh for each
// round, so the k-th times pair up: round k gives the ratio of the fastest other's time to ours.
// ours[k] and others[j][k] are the times of round k; every list has the same length, at least 1.
inline Spread spread_of(const std::vector<double>& ours, const std::vector<std::vector<double>>& others)
{
    std::vector<double> ratios;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        double fastest_other = others.front()[k];
        for (const std::vector<double>& other : others) fastest_other = std::min(fastest_other, other[k]);
        ratios.push_back(fastest_other / ours[k]);
    }
    std::sort(ratios.begin(), ratios.end());
    return Spread{quantile(ratios, 0.25), quantile(ratios, 0.75)};
}

enum class Verdict { met, missed, within_noise, not_judged };

// Fewer than this many rounds give no spread worth judging by.
constexpr std::size_t fewest_rounds = 5;

// A target of at least at_least (larger ratios are better) against a ratio's spread over rounds.
// A middle half below the target by less than its own width is within the noise: where the rounds
// differ among themselves by more than ours and the other's do, a miss is a coin flip.
inline Verdict verdict_of(const Spread& spread, double at_least, std::size_t rounds)
{
    if (rounds < fewest_rounds) return Verdict::not_judged;
    if (spread.low >= at_least) return Verdict::met;
    if (at_least - spread.high > spread.high - spread.low) return Verdict::missed;
    return Verdict::within_noise;
}

inline const char* name_of(Verdict verdict)
{
    switch (verdict) {
    case Verdict::met:
        return "met";
    case Verdict::missed:
        return "MISSED";
    case Verdict::within_noise:
        return "within noise";
    case Verdict::not_judged:
        break;
    }
    return "not judged";
}

}  // namespace verdicts
