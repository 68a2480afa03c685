// The export benchmark: a whole export of one year (both files) through the export engine,
// against isql-fb fetching the same statements and against the server's own time for
// SELECT COUNT(*) over each statement. Prints rows, rows per second, wall time, peak memory and
// the two ratios, per side and in total.
//
//   export_bench [FOLDER [SALE_ROWS DELIVERY_ROWS]] [--repeat N] [--side all|deliveries|sales]
//                [--engine-only] [--report-cost]
//
// FOLDER (default /tmp/kredora-bench) gets a generated database of the year 2025 unless its
// marker file says that one of the same size is already there; SALE_ROWS and DELIVERY_ROWS
// default to 1,000,000 and 300,000. --repeat runs every measurement N times and keeps the
// fastest. --engine-only runs just the export, in this process (for a profiler). --report-cost
// times the whole command-line run without and with --report instead.

#include "BenchProcess.h"
#include "BenchStatements.h"

#include "database/AppMisc.h"
#include "database/DataModule.h"
#include "cli/CliExporter.h"
#include "export/ExportProcessor.h"
#include "export/ExportStrings.h"
#include "platform/RegistryFolder.h"
#include "settings/AppSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The defaults describe a run without arguments; ParseOptions overwrites what the command line
// names.
struct TOptions {
    std::string Folder = "/tmp/kredora-bench";
    long SaleRows = 1000000;
    long DeliveryRows = 300000;
    int Repeat = 1;
    bool Deliveries = true;
    bool Sales = true;
    bool EngineOnly = false;
    bool ReportCost = false;
};

const char* const kUsage =
    "usage: export_bench [FOLDER [SALE_ROWS DELIVERY_ROWS]] [--repeat N] [--side all|deliveries|sales]\n"
    "                    [--engine-only] [--report-cost]\n";

// Options and positional arguments may be mixed, as the positional ones are collected first and
// given their meaning by count at the end. An option that lacks its value because it comes last
// falls through to the "--" branch and is reported as unknown. Errors are thrown as
// invalid_argument, which main answers with the usage text.
TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, and the lower bound makes that one run. At
            // least one run is needed, because PrintSide expects figures for each statement.
            options.Repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--side" && i + 1 < argc) {
            const std::string side = argv[++i];
            options.Deliveries = side == "all" || side == "deliveries";
            options.Sales = side == "all" || side == "sales";
            if (!options.Deliveries && !options.Sales)
                throw std::invalid_argument("unknown side " + side);
        } else if (arg == "--engine-only") {
            options.EngineOnly = true;
        } else if (arg == "--report-cost") {
            options.ReportCost = true;
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // Two positional arguments are refused, since one row count would leave the other open.
    if (positional.size() != 0 && positional.size() != 1 && positional.size() != 3)
        throw std::invalid_argument("FOLDER, or FOLDER SALE_ROWS DELIVERY_ROWS");
    if (!positional.empty())
        options.Folder = positional[0];
    if (positional.size() == 3) {
        options.SaleRows = std::atol(positional[1].c_str());
        options.DeliveryRows = std::atol(positional[2].c_str());
        // Also catches arguments that are no numbers, for which atol gives 0.
        if (options.SaleRows <= 0 || options.DeliveryRows <= 0)
            throw std::invalid_argument("row counts must be positive");
    }
    // Paths are built as Folder + "/...", so "/tmp/x//" is cut to "/tmp/x"; a lone "/" is kept.
    while (options.Folder.size() > 1 && options.Folder.back() == '/')
        options.Folder.pop_back();
    return options;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Answers -1 when the file cannot be looked up, which the closing lines then print as its size.
long FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// A file that cannot be opened reads as empty text. EnsureDatabase relies on this: a missing
// marker then differs from the wanted one and leads to a build.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A variable that is set but empty counts as set; the built-in text serves when it is not set at
// all.
std::string SysdbaPassword()
{
    const char* password = std::getenv("FB_SYSDBA_PASSWORD");
    return password ? password : "quillbone";
}

// The generated database, built once per size: the marker names the size it was built with.
void EnsureDatabase(const TOptions& options)
{
    const std::string marker = options.Folder + "/export-bench.marker";
    // Compared with the marker as a whole, line break included: "sales=1000000 deliveries=300000"
    // and a newline for the default sizes. Changing this format makes existing databases count as
    // different and be built anew.
    const std::string wanted =
        "sales=" + std::to_string(options.SaleRows) + " deliveries=" + std::to_string(options.DeliveryRows) + "\n";
    if (FileExists(options.Folder + "/Medikon2.gdb") && ReadFile(marker) == wanted) {
        std::printf("database: %s/Medikon2.gdb (reused, %s)\n", options.Folder.c_str(),
                    wanted.substr(0, wanted.size() - 1).c_str());
        return;
    }
    ::mkdir(options.Folder.c_str(), 0777);
    // The old marker goes before the build starts and the new one is written after it has
    // succeeded. A build that fails or is interrupted therefore leaves no marker, and the next run
    // builds again instead of measuring half a database.
    std::remove(marker.c_str());
    std::printf("database: building %s/Medikon2.gdb with %ld sale rows and %ld delivery rows ...\n",
                options.Folder.c_str(), options.SaleRows, options.DeliveryRows);
    // The script's standard output is dropped; its standard error comes back in Output and goes
    // into the error below.
    const TChildResult build = RunProgram(
        {std::string(KREDORA_SOURCE_DIR) + "/scripts/build-database.sh", options.Folder, "--large",
         std::to_string(options.SaleRows), std::to_string(options.DeliveryRows)},
        "/dev/null", "/dev/null", {});
    if (build.ExitStatus != 0)
        throw std::runtime_error("building the database failed:\n" + build.Output);
    WriteFile(marker, wanted);
    std::printf("database: built in %.1f s\n", build.WallSeconds);
}

// Quotes a value for the .reg file, where backslash and double quote each take a backslash before
// them: a"b is written as "a\"b".
std::string RegText(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return "\"" + escaped + "\"";
}

// These three are the single source of the paths: WriteRegistry stores the file names for the
// export, and Run looks up the same files for their sizes.
std::string RegistryFolderOf(const TOptions& options) { return options.Folder + "/registry"; }
std::string DeliveriesFileOf(const TOptions& options) { return options.Folder + "/out/Import_Deliveries.txt"; }
std::string SalesFileOf(const TOptions& options) { return options.Folder + "/out/Import_Sales.txt"; }

// A registry of the benchmark's own: the database location and the two output files; every
// other setting keeps its default.
void WriteRegistry(const TOptions& options)
{
    ::mkdir(RegistryFolderOf(options).c_str(), 0700);
    ::mkdir((options.Folder + "/out").c_str(), 0777);
    // Written on each run, also when the database is reused, so the paths match the folder given
    // now. It has to exist before RunEngineSide, RunServerCounts or the command-line run look for
    // their settings.
    WriteFile(RegistryFolderOf(options) + "/HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Orvanta\\ExportKredora\\Options]\n"
              "\"DatabaseHostName\"=\"127.0.0.1\"\n"
              "\"DatabaseFolder\"=" + RegText(options.Folder) + "\n"
              "\"DeliveriesExportFileName\"=" + RegText(DeliveriesFileOf(options)) + "\n"
              "\"SalesExportFileName\"=" + RegText(SalesFileOf(options)) + "\n");
}

// ---- the engine run ------------------------------------------------------------------------

struct TStepNames {
    // Compared with the whole message text, so a step whose fetching text is not in the table gets
    // no times of its own.
    const char* Fetching;
    // Must equal TBenchStatement::Step of the same step: MeasureSide files the engine's figures
    // and those of isql and the server under this one key.
    const char* Name;
};

const TStepNames kStepNames[] = {
    {ExportStrings::Deliveries.Fetching, "deliveries"},
    {ExportStrings::DeliveryCorrections.Fetching, "corrections"},
    {ExportStrings::Sales.Fetching, "sales"},
    {ExportStrings::WriteOffs.Fetching, "write-offs"},
    {ExportStrings::SalesReports.Fetching, "sales reports"},
    {ExportStrings::HealthFundInvoices.Fetching, "value invoices"},
};

// Points in time from MonotonicSeconds, of which just the differences mean something: End - Start
// is the whole step and FetchEnd - Start its fetch.
struct TStepTimes {
    std::string Name;
    long Rows = 0;
    double Start = 0;
    double FetchEnd = 0;
    double End = 0;
};

// Watches the run through its wait window (the fetching text marks a step's start, the resting
// text after it the end of the fetch) and its progress display (the last row of a step).
class TRunObserver : public IExportWaitWindow, public IExportProgress {
public:
    bool IsShowing() const override { return true; }
    std::string MessageText() const override { return std::string(); }
    // Recognises three kinds of text: a known fetching text opens a new step, the first empty text
    // after it closes the fetch, and anything else is ignored.
    void SetMessageText(const std::string& text) override
    {
        const double now = MonotonicSeconds();
        for (const TStepNames& step : kStepNames)
            if (text == step.Fetching) {
                TStepTimes& times = Steps.emplace_back();
                times.Name = step.Name;
                // All three start out equal, so a step that is cut short shows zero seconds
                // instead of a difference from zero.
                times.Start = times.FetchEnd = times.End = now;
                m_inFetch = true;
                return;
            }
        // m_inFetch lets just the first empty text through; a later one, set while rows are being
        // written, would otherwise move FetchEnd and count writing as fetching.
        if (m_inFetch && text.empty() && !Steps.empty()) {
            Steps.back().FetchEnd = Steps.back().End = now;
            m_inFetch = false;
        }
    }
    void RepaintNow() override {}

    void ShowExportProgress(const std::string&, int recordNumber, int recordCount) override
    {
        // The last record marks the end of the step and gives its row count. A step that reports
        // no progress keeps 0 rows and ends where its fetch ended.
        if (recordNumber == recordCount && !Steps.empty()) {
            Steps.back().Rows = recordCount;
            Steps.back().End = MonotonicSeconds();
        }
    }
    void ProcessMessages() override {}

    std::vector<TStepTimes> Steps;

private:
    bool m_inFetch = false;
};

// One side of the export through the engine, as the command-line exporter runs it. Answers
// lines "step NAME|ROWS|SECONDS|FETCH_SECONDS" and "side SECONDS".
std::string RunEngineSide(const TOptions& options, int sideCode)
{
    // The folder must be set before the connection and the settings are made, as both take their
    // values from this registry.
    SetRegistryFolder(RegistryFolderOf(options));
    TDM dataModule;
    // SetDM and SetAppSettings hand out pointers to objects local to this function; both are set
    // back to null below, before those objects are destroyed.
    SetDM(&dataModule);
    if (!dataModule.ConnectFromRegistry())
        throw std::runtime_error("no connection to " + options.Folder + "/Medikon2.gdb");
    TSettings settings(&dataModule);
    SetAppSettings(&settings);
    TRunObserver observer;
    TExportResult result;
    double seconds = 0;
    {
        // The inner block destroys the processor while the settings and the open database it works
        // with are still there.
        TExportProcessor processor(&observer, settings.DeliveriesExportFileName, settings.SalesExportFileName,
                                   &observer);
        processor.StartDate = EncodeDate(2025, 1, 1);
        processor.EndDate = EncodeDate(2025, 12, 31);
        // The clock starts after connecting and setting up, so the side's time covers Execute
        // alone.
        const double start = MonotonicSeconds();
        processor.Execute(TExportOperations{sideCode}, result);
        seconds = MonotonicSeconds() - start;
    }
    SetAppSettings(nullptr);
    dataModule.CloseDatabase();
    SetDM(nullptr);
    std::string text;
    char line[256];
    for (const TStepTimes& step : observer.Steps) {
        // A line reads, for example, "step sales|1000|2.500000|1.750000": 1000 rows, 2.5 s in all,
        // 1.75 s of it fetching. MeasureSide takes the fields by position, so both places must
        // change together.
        std::snprintf(line, sizeof line, "step %s|%ld|%.6f|%.6f\n", step.Name.c_str(), step.Rows,
                      step.End - step.Start, step.FetchEnd - step.Start);
        text += line;
    }
    std::snprintf(line, sizeof line, "side %.6f\n", seconds);
    return text + line;
}

// The server's own work: SELECT COUNT(*) over each statement, with the same bound parameters.
// Answers lines "count NAME|ROWS|SECONDS".
std::string RunServerCounts(const TOptions& options, const std::vector<TBenchStatement>& statements)
{
    SetRegistryFolder(RegistryFolderOf(options));
    TDM dataModule;
    SetDM(&dataModule);
    if (!dataModule.ConnectFromRegistry())
        throw std::runtime_error("no connection to " + options.Folder + "/Medikon2.gdb");
    std::string text;
    for (const TBenchStatement& statement : statements) {
        // The line break before the closing bracket keeps it out of a "--" comment that might end
        // the statement.
        const auto query = CreateQuery("SELECT COUNT(*) FROM (\r\n" + statement.Sql + "\r\n)");
        std::vector<std::string> names;
        std::vector<Variant> values;
        for (const TBenchParam& param : statement.Params) {
            names.push_back(param.Name);
            values.push_back(param.Value);
        }
        SetQueryParams(*query, names, values);
        // Just Open is timed; creating the query, setting its parameters and reading the result
        // field lie outside.
        const double start = MonotonicSeconds();
        query->Open();
        const double seconds = MonotonicSeconds() - start;
        char line[256];
        std::snprintf(line, sizeof line, "count %s|%lld|%.6f\n", statement.Step.c_str(),
                      static_cast<long long>(query->Fields(0).AsInt64()), seconds);
        text += line;
    }
    dataModule.CloseDatabase();
    SetDM(nullptr);
    return text;
}

// isql-fb fetching one statement (parameters as literals) in list form to /dev/null.
TChildResult RunIsql(const TOptions& options, const TBenchStatement& statement)
{
    // The step name becomes part of a file name, with blanks replaced: "sales reports" gives
    // isql-sales-reports.sql.
    std::string fileName = statement.Step;
    std::replace(fileName.begin(), fileName.end(), ' ', '-');
    const std::string script = options.Folder + "/isql-" + fileName + ".sql";
    WriteFile(script, "SET LIST ON;\nSET COUNT OFF;\nSET STATS OFF;\n" + WithLiterals(statement) + ";\nQUIT;\n");
    // -b makes isql-fb stop at the first error, so that it shows in the exit status. User and
    // password travel in the child's environment and do not appear among its arguments.
    return RunProgram({"isql-fb", "-q", "-b", "-ch", "WIN1251", "127.0.0.1:" + options.Folder + "/Medikon2.gdb"},
                      script, "/dev/null", {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + SysdbaPassword()});
}

// ---- figures -------------------------------------------------------------------------------

struct TStepFigures {
    // -1 means not reported yet, which differs from a step that ran and found 0 rows; PrintSide
    // would then show the step as a mismatch.
    long Rows = -1;
    long CountRows = -1;
    // In the times 0 means not measured yet, as Fastest and MeasureSide take it.
    double Engine = 0;  // fastest of the repeats
    double EngineFetch = 0;
    double Isql = 0;
    double Count = 0;
};

struct TSideFigures {
    std::string Name;
    std::vector<TBenchStatement> Statements;
    // Keyed by step name. The server counts, isql and the engine each fill their own fields of the
    // same entry.
    std::map<std::string, TStepFigures> Steps;
    double Engine = 0;
    double EngineCpu = 0;  // CPU time of the engine process in its fastest run
    // The largest of the repeats, while the times keep the smallest.
    long PeakRssKb = 0;
};

// Fastest(0, 4.2) gives 4.2 and Fastest(4.2, 3.9) then gives 3.9; without the test for 0 the
// minimum would stay at 0.
double Fastest(double known, double now)
{
    return known == 0 ? now : std::min(known, now);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "sales|10|1.5|0.9" gives four parts. An empty part after a last separator is not returned, so
// callers that index the result need lines with all fields filled.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// For work run by RunInChild, Output holds the "error: ..." line of the exception thrown in the
// child, so its reason reaches the user through this message.
void Check(const TChildResult& child, const std::string& what)
{
    if (child.ExitStatus != 0)
        throw std::runtime_error(what + " failed (exit status " + std::to_string(child.ExitStatus) + "):\n" +
                                 child.Output);
}

// One round for one side: server counts, then isql for each statement, then the engine. Run calls
// it once per repeat with the same side, and the figures are merged into what earlier rounds left.
// Counts and engine run in children of their own, so the engine's peak memory holds nothing of the
// counting.
void MeasureSide(const TOptions& options, TSideFigures& side, int sideCode)
{
    const TChildResult counts = RunInChild([&] { return RunServerCounts(options, side.Statements); });
    Check(counts, "counting " + side.Name);
    for (const std::string& line : Lines(counts.Output)) {
        if (!line.starts_with("count "))
            continue;
        const auto parts = Split(line.substr(6), '|');
        TStepFigures& step = side.Steps[parts[0]];
        step.CountRows = std::atol(parts[1].c_str());
        step.Count = Fastest(step.Count, std::atof(parts[2].c_str()));
    }

    for (const TBenchStatement& statement : side.Statements) {
        const TChildResult isql = RunIsql(options, statement);
        // isql's standard output goes to /dev/null and Output is its standard error, so any
        // message there counts as failure even with exit status 0.
        if (isql.ExitStatus != 0 || !isql.Output.empty())
            throw std::runtime_error("isql-fb on " + statement.Step + " failed:\n" + isql.Output);
        TStepFigures& step = side.Steps[statement.Step];
        step.Isql = Fastest(step.Isql, isql.WallSeconds);
    }

    const TChildResult engine = RunInChild([&] { return RunEngineSide(options, sideCode); });
    Check(engine, "the export of " + side.Name);
    side.PeakRssKb = std::max(side.PeakRssKb, engine.PeakRssKb);
    for (const std::string& line : Lines(engine.Output)) {
        if (line.starts_with("step ")) {
            const auto parts = Split(line.substr(5), '|');
            TStepFigures& step = side.Steps[parts[0]];
            const double seconds = std::atof(parts[2].c_str());
            step.Rows = std::atol(parts[1].c_str());
            // The fetch time comes from the same run as the step time, not from a minimum of its
            // own. Runs of 5.0 s (fetch 3.0) and 4.8 s (fetch 3.2) leave 4.8 and 3.2, two figures
            // that belong together.
            if (step.Engine == 0 || seconds < step.Engine) {
                step.Engine = seconds;
                step.EngineFetch = std::atof(parts[3].c_str());
            }
        } else if (line.starts_with("side ")) {
            const double seconds = std::atof(line.c_str() + 5);
            if (side.Engine == 0 || seconds < side.Engine) {
                side.Engine = seconds;
                // This is the CPU time of the whole child, connecting included, while Engine
                // covers Execute alone; their quotient is therefore an upper estimate.
                side.EngineCpu = engine.CpuSeconds;
            }
        }
    }
}

// A missing or zero divisor gives 0, so the tables print 0.00 instead of inf or nan.
double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void PrintSide(const TSideFigures& side)
{
    std::printf("\n%s side\n", side.Name.c_str());
    std::printf("  %-15s %9s %9s %9s %9s %9s %11s %8s %8s\n", "step", "rows", "count s", "isql s", "engine s",
                "(fetch s)", "rows/s", "/isql", "/count");
    for (const TBenchStatement& statement : side.Statements) {
        // at() throws for an unknown step, but the isql loop in MeasureSide has made an entry for
        // each statement by now.
        const TStepFigures& s = side.Steps.at(statement.Step);
        std::printf("  %-15s %9ld %9.2f %9.2f %9.2f %9.2f %11.0f %8.2f %8.2f\n", statement.Step.c_str(), s.Rows,
                    s.Count, s.Isql, s.Engine, s.EngineFetch, Ratio(s.Rows, s.Engine), Ratio(s.Engine, s.Isql),
                    Ratio(s.Engine, s.Count));
        // Checks that both sides of the comparison did the same work: times over different row
        // counts could not be set against each other. It prints a warning and leaves the exit
        // status alone.
        if (s.CountRows != s.Rows)
            std::printf("  !! %s: the engine wrote %ld rows, the server counts %ld\n", statement.Step.c_str(),
                        s.Rows, s.CountRows);
    }
}

struct TTotals {
    long Rows = 0;
    double Engine = 0;
    double EngineCpu = 0;
    double Isql = 0;
    double Count = 0;
    long PeakRssKb = 0;
};

TTotals TotalsOf(const TSideFigures& side)
{
    TTotals totals;
    for (const auto& [name, step] : side.Steps) {
        totals.Rows += step.Rows;
        totals.Isql += step.Isql;
        totals.Count += step.Count;
    }
    // The side's own time is used, not the sum of its steps. The fastest steps may come from
    // different repeats, and the time between steps would be lost.
    totals.Engine = side.Engine;
    totals.EngineCpu = side.EngineCpu;
    totals.PeakRssKb = side.PeakRssKb;
    return totals;
}

void PrintTotals(const char* name, const TTotals& t)
{
    // PeakRssKb is in kilobytes, so dividing by 1024 gives megabytes. The goals in the text are
    // fixed wording; nothing here compares the ratios with them.
    std::printf("  %-11s rows %9ld  engine %7.2f s  %8.0f rows/s  peak memory %6.1f MB  isql %7.2f s  "
                "server count %7.2f s  engine/isql %.2f (goal <= 0.8)  engine/count %.2f (goal <= 1.3)  "
                "engine CPU %.2f s (%.0f%% of its wall time)\n",
                name, t.Rows, t.Engine, Ratio(t.Rows, t.Engine), t.PeakRssKb / 1024.0, t.Isql, t.Count,
                Ratio(t.Engine, t.Isql), Ratio(t.Engine, t.Count), t.EngineCpu, 100 * Ratio(t.EngineCpu, t.Engine));
}

// Runs the chosen sides one after the other without forking, and prints the step lines as
// RunEngineSide returns them. The peak memory below is that of this process over both sides, not
// of one side.
int RunEngineOnly(const TOptions& options)
{
    for (const int code : {1, 2}) {
        if ((code == 1 && !options.Deliveries) || (code == 2 && !options.Sales))
            continue;
        std::printf("%s", RunEngineSide(options, code).c_str());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}

// The whole command-line run of the year (both files), without and with --report, each in a
// child process of its own; the fastest of the repeats of each is kept.
int RunReportCost(const TOptions& options)
{
    const std::string report = options.Folder + "/out/report.json";
    // Makes one measured run. The argument list is built in the parent, and the char pointers into
    // it in the child, where the copied strings stay alive until RunCli returns.
    auto runCli = [&](bool withReport) {
        std::vector<std::string> args = {"export-kredora-cli", "--from", "01.01.2025", "--to", "31.12.2025",
                                         "--registry", RegistryFolderOf(options)};
        if (withReport)
            args.insert(args.end(), {"--report", report});
        const TChildResult child = RunInChild([&] {
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            std::ostringstream out, err;
            const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
            // The exception turns a failed run into exit status 1 with the exporter's error text,
            // on which Check stops the benchmark; a quick failure is thus not taken for a fast
            // run.
            if (code != 0)
                throw std::runtime_error("export-kredora-cli ended with " + std::to_string(code) + ": " + err.str());
            // No text is needed, as the figures wanted come from the TChildResult itself.
            return std::string();
        });
        Check(child, withReport ? "the run with --report" : "the run without --report");
        return child;
    };
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("command-line run of 01.01.2025 - 31.12.2025, both files, %d run(s) of each, fastest kept; "
                "load average %.2f %.2f %.2f\n", options.Repeat, load[0], load[1], load[2]);
    // Wall and CPU time each the least of the repeats: on a shared machine both move with the load.
    TChildResult off, on;
    for (int run = 0; run < options.Repeat; ++run) {
        // Runs without and with the report alternate, so a slow change in the machine's load
        // touches both instead of falling on one of them.
        for (const bool withReport : {false, true}) {
            const TChildResult child = runCli(withReport);
            std::printf("run %d %-11s wall %7.2f s  CPU %6.2f s  peak memory %6.1f MB\n", run + 1,
                        withReport ? "report on" : "report off", child.WallSeconds, child.CpuSeconds,
                        child.PeakRssKb / 1024.0);
            std::fflush(stdout);
            TChildResult& best = withReport ? on : off;
            // The first run is taken as it is, because the zeros of a fresh TChildResult would win
            // each comparison. Wall and CPU time may end up coming from different runs.
            best.WallSeconds = run == 0 ? child.WallSeconds : std::min(best.WallSeconds, child.WallSeconds);
            best.CpuSeconds = run == 0 ? child.CpuSeconds : std::min(best.CpuSeconds, child.CpuSeconds);
        }
    }
    // The extra CPU time is set against the wall time without report. With 10.0 s (CPU 8.0) off
    // and 10.3 s (CPU 8.2) on, this prints +3.0 % wall and +0.20 s CPU = +2.0 %.
    std::printf("least of the runs: report off %.2f s (CPU %.2f s), report on %.2f s (CPU %.2f s): %+.1f %% wall, "
                "%+.2f s CPU = %+.1f %% of the wall time without report (goal <= 5 %%)\n",
                off.WallSeconds, off.CpuSeconds, on.WallSeconds, on.CpuSeconds,
                100 * (Ratio(on.WallSeconds, off.WallSeconds) - 1), on.CpuSeconds - off.CpuSeconds,
                100 * Ratio(on.CpuSeconds - off.CpuSeconds, off.WallSeconds));
    std::printf("report: %s (%ld bytes)\n", report.c_str(), FileSize(report));
    getloadavg(load, 3);
    std::printf("load average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}

int Run(const TOptions& options)
{
    // Has to come first: for a new folder it makes the directory in which WriteRegistry then
    // creates its own.
    EnsureDatabase(options);
    WriteRegistry(options);
    // Tested before ReportCost, so --engine-only wins when both are given.
    if (options.EngineOnly)
        return RunEngineOnly(options);
    if (options.ReportCost)
        return RunReportCost(options);

    // The flags of the sales statements come from the same settings the export run reads.
    TBenchStatementOptions statementOptions;
    {
        SetRegistryFolder(RegistryFolderOf(options));
        // Built without a data module, as this process must not load database client state before
        // RunInChild forks. The delivery and sale type ids keep their default of 0.
        const TSettings settings(nullptr);
        statementOptions.StartDate = EncodeDate(2025, 1, 1);
        statementOptions.EndDate = EncodeDate(2025, 12, 31);
        statementOptions.ExportSalesWhenHasInvoice = settings.ExportSalesWhenHasInvoice;
        statementOptions.ExportSalesWhenTicketIsPrinted = settings.ExportSalesWhenTicketIsPrinted;
    }

    // The number is the operation code that RunEngineSide passes to Execute: 1 for deliveries, 2
    // for sales. The order of this list is also the order of measuring and printing.
    std::vector<std::pair<int, TSideFigures>> sides;
    if (options.Deliveries)
        sides.push_back({1, TSideFigures{"deliveries", DeliveriesSideStatements(statementOptions), {}, 0, 0, 0}});
    if (options.Sales)
        sides.push_back({2, TSideFigures{"sales", SalesSideStatements(statementOptions), {}, 0, 0, 0}});

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("export of 01.01.2025 - 31.12.2025, %d run(s) of each measurement, fastest kept; "
                "load average %.2f %.2f %.2f\n", options.Repeat, load[0], load[1], load[2]);
    // The repeats form the outer loop, so the runs of one side are spread over the whole benchmark
    // rather than bunched together.
    for (int run = 0; run < options.Repeat; ++run)
        for (auto& [code, side] : sides) {
            std::printf("run %d: %s side ...\n", run + 1, side.Name.c_str());
            std::fflush(stdout);
            MeasureSide(options, side, code);
        }

    TTotals all;
    for (const auto& [code, side] : sides) {
        PrintSide(side);
        const TTotals totals = TotalsOf(side);
        all.Rows += totals.Rows;
        // Times add up because the sides run one after the other. Memory takes the larger of the
        // two below, since each side has a process of its own.
        all.Engine += totals.Engine;
        all.EngineCpu += totals.EngineCpu;
        all.Isql += totals.Isql;
        all.Count += totals.Count;
        all.PeakRssKb = std::max(all.PeakRssKb, totals.PeakRssKb);
    }
    std::printf("\ntotals (engine = the whole side through TExportProcessor::Execute; isql = isql-fb fetching "
                "the same statements to /dev/null; count = SELECT COUNT(*) over them)\n");
    for (const auto& [code, side] : sides)
        PrintTotals(side.Name.c_str(), TotalsOf(side));
    // Its ratios are formed from the summed times, so the slower side weighs more than in a mean
    // of the two ratios.
    PrintTotals("both", all);
    std::printf("files: %s (%ld bytes), %s (%ld bytes)\n", DeliveriesFileOf(options).c_str(),
                FileSize(DeliveriesFileOf(options)), SalesFileOf(options).c_str(), FileSize(SalesFileOf(options)));
    getloadavg(load, 3);
    std::printf("load average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // invalid_argument is caught first because it is itself a std::exception: it gives the usage
    // text and status 2, other errors give status 1. Exceptions thrown in a forked child do not
    // arrive here as such; Check raises them again as runtime_error.
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "export_bench: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export_bench: %s\n", error.what());
        return 1;
    }
}
