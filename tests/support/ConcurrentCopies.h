#pragma once
// A value that two threads rewrite while a third copies it: every copy must be one of the
// values written, whole. A value rewritten without a lock shows itself here as a copy made of
// parts of two (or of a freed buffer), or as a crash.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "drawing/TipInfo.h"

namespace TestSupport {

// Runs write(0, round) and write(1, round) on two threads, `rounds` rounds each, while the
// calling thread keeps calling `check`, which copies the value and says what is wrong with the
// copy (empty when it is whole). The three start together. Returns the first fault, or empty
// once both writers are done.
inline std::string FirstFaultWhileTwoThreadsWrite(int rounds, const std::function<void(int writer, int round)>& write,
                                                  const std::function<std::string()>& check) {
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    const auto startTogether = [&] {
        started.fetch_add(1);
        while (started.load() < 3)
            std::this_thread::yield();
    };
    const auto writer = [&](int id) {
        startTogether();
        for (int round = 0; round < rounds && !stop.load(); ++round)
            write(id, round);
        finished.fetch_add(1);
    };
    std::thread first(writer, 0);
    std::thread second(writer, 1);
    startTogether();
    std::string fault;
    while (fault.empty() && finished.load() < 2)
        fault = check();
    stop.store(true);
    first.join();
    second.join();
    return fault;
}

// The text as plain characters for a failure message (anything beyond ASCII shows as '?').
inline std::string Printable(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : (c == L'\n' ? '|' : '?');
    return out;
}

// Empty when `copy` is one of `sent`, all three fields together; else what was copied.
inline std::string NotOneOf(const TipInfo& copy, const std::vector<TipInfo>& sent) {
    for (const TipInfo& tip : sent) {
        if (copy.text == tip.text && copy.iconPath == tip.iconPath && copy.iconNumber == tip.iconNumber)
            return std::string();
    }
    return "a tip that was never sent: \"" + Printable(copy.text) + "\", \"" + Printable(copy.iconPath) + "\", " +
           std::to_string(copy.iconNumber);
}

} // namespace TestSupport
