/*
 * Builds a run report by hand and reads it back as JSON, then checks what the command line answers
 * to a version request, a help request and a wrong argument. The report test calls BuildCliReport
 * directly with a record it filled itself, so no export runs. The answer tests go through
 * RunCliCommand, which collects exit status, output and error text in memory.
 */
#include "CliRun.h"
#include "cli/CliHelp.h"
#include "cli/CliReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sstream>

TEST(CliReport, AnInterruptedRunNamesItsSignal)
{
    TCliOptions options;
    options.StartDate = EncodeDate(2026, 11, 1);
    options.EndDate = EncodeDate(2026, 11, 30);
    options.Operations = TCliOperations::Sales;
    TCliRunRecord record;
    // Only sales run here, so the deliveries path stays empty.
    record.SetFiles("", "/tmp/s.txt");
    record.StepStarted(TExportStep::Sales);
    record.LineWritten(TExportStep::Sales, TExportLine{"3|x", {1, 3}});
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // The signal reaches the report only through the exit status: 143 - 128 = 15, which is
    // SIGTERM. The end is set 1500 ms after the start, so the duration is exact and does not
    // depend on the clock.
    const std::string text = BuildCliReport({options, record, 143, started, started.addMSecs(1500)});
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    EXPECT_EQ(report["outcome"].toString(), "interrupted");
    EXPECT_EQ(report["exitStatus"].toInt(), 143);
    EXPECT_EQ(report["error"].toString(), "the export was interrupted by SIGTERM (signal 15)");
    EXPECT_EQ(report["durationMs"].toInteger(), 1500);
    EXPECT_EQ(report["operations"].toString(), "sales");
    // Only the step that was started is listed, with the one line written before the interruption.
    EXPECT_EQ(report["steps"].toArray().size(), 1);
    EXPECT_EQ(report["steps"].toArray()[0].toObject()["lines"].toInteger(), 1);
}

TEST(CliReport, HelpAndVersion)
{
    const auto version = RunCliCommand({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, std::string("export-kredora-cli ") + KREDORA_TEST_VERSION + "\n");

    const auto help = RunCliCommand({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Out, kCliHelp);
    // The comparison above would still pass if an option were missing from kCliHelp itself, so the
    // names are looked for one by one.
    for (const char* option : {"--from", "--to", "--period", "--operations", "--delivery-type", "--sale-type",
                               "--host", "--database-folder", "--deliveries-file", "--sales-file", "--registry",
                               "--accept-old-database", "--progress", "--report", "--check", "--help", "--version",
                               "ISC_USER", "ISC_PASSWORD", "~/.config/Orvanta/registry", "128+N", "--chain", "--output",
                               "--jobs", "--timeout", "--wire-compression"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;

    // the usage after a wrong argument names every option of the command
    const auto wrong = RunCliCommand({"--period", "2026-13"});
    EXPECT_EQ(wrong.ExitCode, 2);
    // The whole text is compared, so a change to the usage or its line breaks has to be made here
    // too.
    EXPECT_EQ(wrong.Err,
              "export-kredora-cli: --period: expected YYYY-MM, last-month or this-month, got '2026-13'\n"
              "Usage: export-kredora-cli (--from DD.MM.YYYY --to DD.MM.YYYY | --period YYYY-MM|last-month|this-month)\n"
              "                          [--operations all|deliveries|sales] [--delivery-type 0|1|2]\n"
              "                          [--sale-type 0|1|2] [--host HOST] [--database-folder DIR]\n"
              "                          [--deliveries-file PATH] [--sales-file PATH]\n"
              "                          [--wire-compression auto|on|off] [--registry DIR] [--accept-old-database]\n"
              "                          [--progress] [--report PATH]\n"
              "Run 'export-kredora-cli help export' for its options, 'export-kredora-cli help' for the other commands.\n");
}
