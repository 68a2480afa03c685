// Times the import file checker (export-kredora-cli --check) and the control totals on a
// synthesised whole-year sales file, or on the files named on the command line.
//
//   check_bench [--lines N] [--repeat R] [--separator-lines M] [FILE...]
//
// It also times the checker on lines whose texts hold many "|" and on lines whose remark holds
// line breaks, each against plain lines of the same size.

#include "check/ControlTotals.h"
#include "check/ImportFileChecker.h"
#include "platform/FileContent.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Windows-1251 article names and measures, as a pharmacy's articles look.
const char* const kArticles[] = {
    "\xC0\xF1\xEF\xE8\xF0\xE8\xED \xF2\xE0\xE1\xEB. 500 \xEC\xE3 \xF5 20",
    "\xCF\xE0\xF0\xE0\xF6\xE5\xF2\xE0\xEC\xEE\xEB \xF2\xE0\xE1\xEB. 500 \xEC\xE3 \xF5 20",
    "\xC8\xE1\xF3\xEF\xF0\xEE\xF4\xE5\xED \xF1\xE8\xF0\xEE\xEF 100 \xEC\xEB",
    "\xC0\xEA\xE2\xE0 \xCC\xE0\xF0\xE8\xF1 \xF1\xEF\xF0\xE5\xE9 \xE7\xE0 \xED\xEE\xF1 30 \xEC\xEB",
};
const char* const kMeasures[] = {"\xEA\xF3\xF2.", "\xF4\xEB.", "\xE1\xF0."};
const char* const kCustomers[] = {
    "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2 \xC8\xE2\xE0\xED\xEE\xE2",
    "\xC0\xEF\xF2\xE5\xEA\xE0 \xC7\xE4\xF0\xE0\xE2\xE5 \xC5\xCE\xCE\xC4",
};

std::string Money(std::mt19937& random, int cents)
{
    const int value = static_cast<int>(random() % static_cast<unsigned>(cents)) + 1;
    return std::to_string(value / 100) + "." + (value % 100 < 10 ? "0" : "") + std::to_string(value % 100);
}

std::string SaleLine(std::mt19937& random, int day)
{
    const bool healthFund = random() % 3 == 0;
    const std::string date = (day % 28 + 1 < 10 ? "0" : "") + std::to_string(day % 28 + 1) + "." +
        (day / 28 % 12 + 1 < 10 ? "0" : "") + std::to_string(day / 28 % 12 + 1) + ".2025";
    std::string line = healthFund ? "4|" : "3|";
    line += std::to_string(100000 + random() % 900000) + "|" + date + "|";
    line += std::to_string(7000000000ull + random() % 999999999) + "|" + kCustomers[random() % 2] + "||";
    line += std::to_string(random() % 3000 + 1) + "|" + kArticles[random() % 4] + "|" + kMeasures[random() % 3] + "|";
    line += std::to_string(random() % 4 + 1) + ".000|" + Money(random, 5000) + "|";
    line += (healthFund ? Money(random, 2000) : std::string()) + "|" + Money(random, 20000) + "|";
    line += (healthFund ? Money(random, 8000) : std::string()) + "|";
    line += std::to_string(random() % 6 + 1) + "|" + (random() % 5 == 0 ? "1" : "0") + "|";
    line += std::to_string(random() % 40) + "|" + (healthFund ? "\xD0\xE5\xF6\xE5\xEF\xF2\xE0 5" : "");
    return line;
}

std::string SynthesiseSalesFile(long long lines)
{
    char pattern[] = "/tmp/kredora-check-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return std::string();
    close(fd);
    std::ofstream out(pattern, std::ios::binary);
    std::mt19937 random(1941);
    std::string block;
    for (long long i = 0; i < lines; ++i) {
        block += SaleLine(random, static_cast<int>(i * 336 / lines));
        block += "\r\n";
        if (block.size() > (1 << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
    return pattern;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's CPU time: on a shared machine the wall time also holds the waits for a core.
double CpuSeconds(std::clock_t start)
{
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void TimeFile(const std::string& path, int repeat)
{
    double best = 1e30;
    double bestCpu = 1e30;
    TImportFileCheck check;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        check = CheckImportFile(path);
        best = std::min(best, Seconds(start));
        bestCpu = std::min(bestCpu, CpuSeconds(cpuStart));
    }
    if (!check.Readable()) {
        std::cout << path << ": cannot read: " << check.ReadError << "\n";
        return;
    }
    TFileContent file;
    file.Open(path);
    const double megabytes = static_cast<double>(file.Content().size()) / 1e6;

    // The control totals alone, as the export run report adds them line by line.
    const std::string_view content = file.Content();
    double totalsBest = 1e30;
    double totalsBestCpu = 1e30;
    for (int i = 0; i < repeat; ++i) {
        TControlTotals totals;
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        for (std::size_t position = 0; position < content.size();) {
            std::size_t end = content.find('\n', position);
            if (end == std::string_view::npos)
                end = content.size();
            const std::size_t lineEnd = end > position && content[end - 1] == '\r' ? end - 1 : end;
            totals.AddLine(content.substr(position, lineEnd - position));
            position = end + 1;
        }
        totalsBest = std::min(totalsBest, Seconds(start));
        totalsBestCpu = std::min(totalsBestCpu, CpuSeconds(cpuStart));
    }

    const double lines = static_cast<double>(check.Lines);
    std::printf("%s\n", path.c_str());
    std::printf("  lines %lld, %.1f MB, %s, bad lines %lld\n", static_cast<long long>(check.Lines), megabytes,
        check.Valid() ? "valid" : "INVALID", static_cast<long long>(check.BadLines));
    std::printf("                  wall s      lines/s     MB/s ns/line |  CPU s  lines/CPU s ns/line\n");
    const auto row = [&](const char* name, double wall, double cpu) {
        std::printf("  %-14s %7.3f %12.0f %8.1f %7.0f | %6.3f %12.0f %7.0f\n", name, wall, lines / wall,
            megabytes / wall, wall / lines * 1e9, cpu, lines / cpu, cpu / lines * 1e9);
    };
    row("check", best, bestCpu);
    row("control totals", totalsBest, totalsBestCpu);
}

// A sale line whose document number, customer code and remark share 47 "|" (63 fields, so
// that neither one nor two texts can hold them all), and a plain sale line of the same size.
std::string ManySeparatorsLine(int i)
{
    std::string number = "F";
    for (int k = 0; k < 45; ++k)
        number += "|" + std::to_string(k % 10);
    return "3|" + number + "|05.03.2025|70|1|Name||" + std::to_string(i % 3000 + 1) +
           "|Art|pcs|1.000|2.25|2.25|2|0|5|r|s";
}

std::string PlainLineOfSize(int i, std::size_t size)
{
    std::string line = "3|101|05.03.2025|701|Name||" + std::to_string(i % 3000 + 1) + "|Art|pcs|1.000|2.25|2.25|2|0|5|";
    line.append(size > line.size() ? size - line.size() : 0, 'r');
    return line;
}

double BestCheckSeconds(const std::string& text, int repeat, TImportFileCheck& check)
{
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        const std::clock_t cpuStart = std::clock();
        check = CheckImportText(text);
        best = std::min(best, CpuSeconds(cpuStart));
    }
    return best;
}

// Lines whose texts hold many "|" are read by a search over the ways to share them; its cost
// per line, against a plain line of the same size, shows that it grows with the line, not with
// the ways.
void TimeManySeparators(int lines, int repeat)
{
    std::string many;
    std::string plain;
    for (int i = 0; i < lines; ++i) {
        const std::string line = ManySeparatorsLine(i);
        many += line + "\r\n";
        plain += PlainLineOfSize(i, line.size()) + "\r\n";
    }
    TImportFileCheck manyCheck;
    TImportFileCheck plainCheck;
    const double manySeconds = BestCheckSeconds(many, repeat, manyCheck);
    const double plainSeconds = BestCheckSeconds(plain, repeat, plainCheck);
    std::printf("lines with 47 \"|\" in three texts (63 fields, %zu bytes a line), %d lines: %s, %lld read with "
                "their separators\n",
        many.size() / static_cast<std::size_t>(lines), lines, manyCheck.Valid() ? "valid" : "INVALID",
        static_cast<long long>(manyCheck.SeparatorLines));
    std::printf("  many \"|\": %9.0f ns/line (CPU)   plain lines of the same size: %7.0f ns/line   ratio %.1f\n",
        manySeconds / lines * 1e9, plainSeconds / lines * 1e9, manySeconds / plainSeconds);
}

// A sale line whose remark holds 17 line breaks, some CR LF and some LF, two of them followed by
// text that begins like a line ("4|"), as the exporter writes a remark of the database.
std::string LineBreaksLine(int i)
{
    std::string remark = "r";
    for (int k = 0; k < 17; ++k)
        remark += (k % 2 == 0 ? "\r\n" : "\n") + std::string(k % 8 == 3 ? "4|x" : "r");
    return PlainLineOfSize(i, 0) + remark;
}

// Lines whose remark holds line breaks are read across them, piece by piece: their cost per line,
// against a plain line of the same size, shows that the reading stays linear in the bytes.
void TimeLineBreaks(int lines, int repeat)
{
    std::string broken;
    std::string plain;
    for (int i = 0; i < lines; ++i) {
        const std::string line = LineBreaksLine(i);
        broken += line + "\r\n";
        plain += PlainLineOfSize(i, line.size()) + "\r\n";
    }
    TImportFileCheck brokenCheck;
    TImportFileCheck plainCheck;
    const double brokenSeconds = BestCheckSeconds(broken, repeat, brokenCheck);
    const double plainSeconds = BestCheckSeconds(plain, repeat, plainCheck);
    std::printf("lines with 17 line breaks in the remark (%zu bytes a line), %d lines: %s, %lld lines read, %lld "
                "ambiguous\n",
        broken.size() / static_cast<std::size_t>(lines), lines, brokenCheck.Valid() ? "valid" : "INVALID",
        static_cast<long long>(brokenCheck.Lines), static_cast<long long>(brokenCheck.AmbiguousLines));
    std::printf("  line breaks: %9.0f ns/line (CPU)   plain lines of the same size: %7.0f ns/line   ratio %.1f\n",
        brokenSeconds / lines * 1e9, plainSeconds / lines * 1e9, brokenSeconds / plainSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    long long lines = 3000000;
    int repeat = 3;
    int separatorLines = 1000;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lines" && i + 1 < argc) {
            lines = std::atoll(argv[++i]);
        } else if (arg == "--separator-lines" && i + 1 < argc) {
            separatorLines = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--help" || (!arg.empty() && arg[0] == '-')) {
            std::cout << "Usage: check_bench [--lines N] [--repeat R] [--separator-lines M] [FILE...]\n"
                         "Times the import file checker and the control totals (best of R runs) on the\n"
                         "files, or on a synthesised sales file of N lines (default 3,000,000), and the\n"
                         "checker on M lines whose texts hold many \"|\" against M plain lines of the\n"
                         "same size (default 1,000), and on 100 M lines whose remark holds 17 line breaks\n"
                         "against as many plain lines.\n";
            return arg == "--help" ? 0 : 2;
        } else {
            files.push_back(arg);
        }
    }
    try {
        if (!files.empty()) {
            for (const std::string& file : files)
                TimeFile(file, repeat);
            return 0;
        }
        const auto start = Clock::now();
        const std::string synthesised = SynthesiseSalesFile(lines);
        if (synthesised.empty()) {
            std::cerr << "cannot create a temporary file\n";
            return 1;
        }
        std::printf("synthesised %lld sales lines in %.1f s\n", lines, Seconds(start));
        TimeFile(synthesised, repeat);
        std::remove(synthesised.c_str());
        TimeManySeparators(separatorLines, repeat);
        TimeLineBreaks(separatorLines * 100, repeat);
    } catch (const std::exception& error) {
        std::cerr << "check_bench: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
