// The scheduler of the chain with /bin/sh children in place of the exporter: the --jobs bound,
// the list order, time limits, children that end at once or never start, and a termination
// signal to the scheduler.
#include "chain/ChainScheduler.h"
#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Plays a chain in which each pharmacy is a shell script. Run() fills m_outcomes, lends it to the
// scheduler and returns its result; the tests then read what the scheduler recorded, by name
// through Outcome() or in list order.
class ChainScheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kredora-scheduler-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        std::filesystem::create_directories(m_folder + "/run");
        m_options.OutputFolder = m_folder + "/out";
        // The progress output is thrown away. O_CLOEXEC keeps this descriptor out of the programs
        // the scheduler starts.
        m_devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(m_devNull, 0);
    }

    void TearDown() override
    {
        ::close(m_devNull);
        std::filesystem::remove_all(m_folder);
    }

    // Runs one pharmacy per script, in this order; each script gets the pharmacy's name as $1
    // and the test's folder as $2.
    int Run(const std::vector<std::pair<std::string, std::string>>& scripts, const std::string& program = "/bin/sh")
    {
        // Run() may be called again within a test; outcomes of the call before must not be
        // scheduled a second time.
        m_outcomes.clear();
        std::map<std::string, std::string> scriptOf;
        int line = 0;
        for (const auto& [name, script] : scripts) {
            TChainOutcome outcome;
            // Lines count from 1, as in a list file: the first script gets 1, the second 2.
            outcome.Pharmacy = {name, "127.0.0.1", "/srv/" + name, ++line};
            outcome.Paths = ChainPathsFor(m_options.OutputFolder, name, "2026-11", "20261201T060000Z");
            m_outcomes.push_back(outcome);
            scriptOf[name] = script;
        }
        TChainScheduler::TRunner runner;
        runner.Program = program;
        // After "sh -c script" the next argument becomes $0, so a second "sh" stands there and the
        // pharmacy's name and the folder arrive as $1 and $2. The map is captured by copy.
        runner.Argv = [this, scriptOf](const TChainOutcome& outcome) {
            return std::vector<std::string>{"sh", "-c", scriptOf.at(outcome.Pharmacy.Name), "sh",
                                            outcome.Pharmacy.Name, m_folder};
        };
        runner.TerminationSignalsBlocked = false;
        // Short, so that a run deaf to SIGTERM does not hold up the tests; the "1 s after SIGTERM"
        // expected below is this value.
        runner.KillDelay = std::chrono::seconds(1);
        TChainProgress progress(m_devNull);
        // The result is 0 even when pharmacies failed; a chain stopped by a signal returns the
        // signal's number.
        return TChainScheduler(m_options, m_outcomes, progress, runner).Run();
    }

    const TChainOutcome& Outcome(const std::string& name) const
    {
        // The name has to be one passed to the last Run(), as the search result is used without a
        // check.
        return *std::find_if(m_outcomes.begin(), m_outcomes.end(),
                             [&](const TChainOutcome& outcome) { return outcome.Pharmacy.Name == name; });
    }

    std::string m_folder;
    int m_devNull = -1;
    TChainOptions m_options;
    std::vector<TChainOutcome> m_outcomes;
};

TEST_F(ChainScheduler, NoMoreRunsAtOnceThanJobsAndStartedInListOrder)
{
    // Six runs share two places, and the sleep of 0.2 s makes neighbours overlap. With a third run
    // alive, one of them would count three marks.
    m_options.Jobs = 2;
    // Each run counts the runs alive beside it; its mark exists only while it runs.
    const std::string script = "touch \"$2/run/$1\"; ls \"$2/run\" | wc -l >> \"$2/counts\"; sleep 0.2; "
                               "rm \"$2/run/$1\"; exit 3";
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        scripts.emplace_back(name, script);
    EXPECT_EQ(Run(scripts), 0);

    std::ifstream counts(m_folder + "/counts");
    int count = 0;
    int lines = 0;
    // One number per run: six lines show that every script ran, and none may exceed the two jobs.
    while (counts >> count) {
        ++lines;
        EXPECT_LE(count, 2);
    }
    EXPECT_EQ(lines, 6);
    for (size_t i = 0; i < m_outcomes.size(); ++i) {
        EXPECT_EQ(m_outcomes[i].Outcome, TRunOutcome::NoConnection) << m_outcomes[i].Pharmacy.Name;
        EXPECT_EQ(m_outcomes[i].ExitStatus.value_or(-1), 3);
        if (i > 0) {
            // Equal times are allowed, since two runs can start within the same millisecond.
            EXPECT_LE(m_outcomes[i - 1].Started, m_outcomes[i].Started) << "started out of list order";
        }
    }
}

TEST_F(ChainScheduler, RunPastItsTimeLimitGetsSigtermThenSigkill)
{
    m_options.Jobs = 2;
    m_options.TimeoutSeconds = 1;
    // 'deaf' ignores SIGTERM: it gets it after 1 s and SIGKILL 1 s later. 'sleeper' replaces its
    // shell by sleep, so the signal reaches sleep itself, whose default action is to end.
    EXPECT_EQ(Run({{"deaf", "trap '' TERM; while :; do sleep 0.1; done"}, {"sleeper", "exec sleep 60"}}), 0);

    EXPECT_EQ(Outcome("deaf").Outcome, TRunOutcome::TimedOut);
    EXPECT_EQ(Outcome("deaf").EndSignal.value_or(0), SIGKILL);
    EXPECT_EQ(Outcome("deaf").Error, "no end within the time limit of 1 s; ended with SIGKILL 1 s after SIGTERM");
    EXPECT_EQ(Outcome("sleeper").Outcome, TRunOutcome::TimedOut);
    EXPECT_EQ(Outcome("sleeper").EndSignal.value_or(0), SIGTERM);
    EXPECT_EQ(Outcome("sleeper").Error, "no end within the time limit of 1 s; ended on SIGTERM");
    // Neither script writes a report, so the flag cannot come from the run.
    for (const TChainOutcome& outcome : m_outcomes)
        EXPECT_TRUE(outcome.ReportWritten) << outcome.Pharmacy.Name;
}

TEST_F(ChainScheduler, RunsThatEndAtOnceAreSettledEachByItsEnd)
{
    m_options.Jobs = 3;
    // Four ends in three places: success without files, a plain failure, a shell that sends itself
    // SIGSEGV, and status 5. The fourth needs a place freed by one of the others.
    EXPECT_EQ(Run({{"quiet", "exit 0"},
                   {"failed", "echo 'the export failed' >&2; exit 1"},
                   {"crashed", "kill -SEGV $$"},
                   {"old", "exit 5"}}),
              0);
    EXPECT_EQ(Outcome("quiet").Outcome, TRunOutcome::Failed);  // success without its files is none
    // rfind with position 0 tests the beginning only, as the path that follows differs with each
    // test folder.
    EXPECT_EQ(Outcome("quiet").Error.rfind("the run ended without writing '", 0), 0u) << Outcome("quiet").Error;
    EXPECT_EQ(Outcome("failed").Outcome, TRunOutcome::ExportFailed);
    EXPECT_EQ(Outcome("failed").Error, "the export failed");  // the end of its log
    EXPECT_EQ(Outcome("crashed").Outcome, TRunOutcome::Crashed);
    EXPECT_EQ(Outcome("crashed").Error, "the run was ended by SIGSEGV (signal 11)");
    EXPECT_EQ(Outcome("old").Outcome, TRunOutcome::StoppedAtVersion);
    for (const TChainOutcome& outcome : m_outcomes)
        EXPECT_FALSE(outcome.FilesReplaced) << outcome.Pharmacy.Name;
}

TEST_F(ChainScheduler, ProgramThatCannotBeStartedFailsEachRunAndNothingHangs)
{
    m_options.Jobs = 2;
    // Three runs for two jobs: a start that fails has to free its place, or the third would wait
    // for ever.
    EXPECT_EQ(Run({{"one", "exit 0"}, {"two", "exit 0"}, {"three", "exit 0"}}, "/nonexistent/kredora-program"), 0);
    for (const TChainOutcome& outcome : m_outcomes) {
        EXPECT_EQ(outcome.Outcome, TRunOutcome::Failed) << outcome.Pharmacy.Name;
        EXPECT_EQ(outcome.Error, "the program cannot be started: No such file or directory");
        // No status at all, which tells a failed start from a program that ran and ended with a
        // status such as 127.
        EXPECT_FALSE(outcome.ExitStatus);
        EXPECT_TRUE(outcome.ReportWritten);
    }
}

TEST_F(ChainScheduler, SignalToTheSchedulerIsPassedOnAndStartsNoMoreRuns)
{
    // Blocked before the script sends its signal; by default SIGTERM would end the test program
    // itself.
    TTerminationSignals::BlockInProcess();
    const TTerminationSignals watcher([](int) {});
    m_options.Jobs = 2;
    // The first run sends SIGTERM to the scheduler; none of the runs would end on its own.
    EXPECT_EQ(Run({{"sender", "kill -TERM $PPID; exec sleep 60"},
                   {"sleeper", "exec sleep 60"},
                   {"later", "exec sleep 60"}}),
              SIGTERM);
    // Only the scheduler was sent a signal, by way of $PPID. That both sleeping runs ended by
    // SIGTERM shows that it was passed on.
    EXPECT_EQ(Outcome("sender").EndSignal.value_or(0), SIGTERM);
    EXPECT_EQ(Outcome("sleeper").EndSignal.value_or(0), SIGTERM);
    // Both places were taken when the signal came, so the third run was still waiting. Its start
    // time stays unset.
    EXPECT_EQ(Outcome("later").Outcome, TRunOutcome::NotStarted);
    EXPECT_FALSE(Outcome("later").Started.isValid());
}

} // namespace

TEST(RunOutcome, EachExitStatusAndOutcomeHasItsName)
{
    // 130 and 143 follow the shell's rule of 128 plus the signal: SIGINT is 2, SIGTERM 15.
    // Statuses without a meaning of their own, here 6 and 127, become "failed".
    const std::pair<int, const char*> statuses[] = {{0, "success"},          {1, "exportFailed"},
                                                    {2, "wrongArguments"},   {3, "noConnection"},
                                                    {4, "procedureMissing"}, {5, "stoppedAtVersion"},
                                                    {6, "failed"},           {127, "failed"},
                                                    {130, "interrupted"},    {143, "interrupted"}};
    for (const auto& [status, name] : statuses)
        EXPECT_STREQ(RunOutcomeName(RunOutcomeOfExitStatus(status)), name) << status;
    // No status in the table leads to these three, so their names are checked from the outcome
    // directly.
    EXPECT_STREQ(RunOutcomeName(TRunOutcome::NotStarted), "notStarted");
    EXPECT_STREQ(RunOutcomeName(TRunOutcome::TimedOut), "timedOut");
    EXPECT_STREQ(RunOutcomeName(TRunOutcome::Crashed), "crashed");
}
