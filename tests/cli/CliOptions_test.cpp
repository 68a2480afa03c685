#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const TDateTime kToday = EncodeDate(2026, 12, 15);

TCliOptions Parse(std::vector<std::string> args)
{
    return ParseCliOptions(args, kToday);
}

} // namespace

TEST(CliOptions, ReadsEveryOption)
{
    const auto options = Parse({"--from", "01.10.2026", "--to", "31.10.2026", "--operations", "sales", "--delivery-type",
                                "2", "--sale-type", "1", "--registry", "/tmp/r", "--accept-old-database", "--progress"});
    EXPECT_EQ(options.StartDate, EncodeDate(2026, 10, 1));
    EXPECT_EQ(options.EndDate, EncodeDate(2026, 10, 31));
    EXPECT_EQ(options.Operations, TCliOperations::Sales);
    EXPECT_EQ(options.DeliveryTypeId, 2);
    EXPECT_EQ(options.SaleTypeId, 1);
    EXPECT_EQ(options.RegistryFolder.value_or(""), "/tmp/r");
    EXPECT_TRUE(options.AcceptOldDatabase);
    EXPECT_TRUE(options.Progress);

    const auto defaults = Parse({"--from", "01.10.2026", "--to", "01.10.2026"});
    EXPECT_EQ(defaults.Operations, TCliOperations::All);
    EXPECT_EQ(defaults.DeliveryTypeId, 0);
    EXPECT_EQ(defaults.SaleTypeId, 0);
    EXPECT_FALSE(defaults.RegistryFolder);
}

TEST(CliOptions, DatesAfterTodayAreToday)
{
    const auto options = Parse({"--from", "01.12.2026", "--to", "31.12.2099"});
    EXPECT_EQ(options.EndDate, kToday);
    const auto both = Parse({"--from", "20.12.2026", "--to", "31.12.2026"});
    EXPECT_EQ(both.StartDate, kToday);
    EXPECT_EQ(both.EndDate, kToday);
}

TEST(CliOptions, WrongArgumentsAreRefused)
{
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"--from", "01.10.2026"},
        {"--from", "31.02.2026", "--to", "01.03.2026"},
        {"--from", "1.10.2026", "--to", "01.11.2026"},
        {"--from", "02.10.2026", "--to", "01.10.2026"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--operations", "both"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--sale-type", "3"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--delivery-type"},
        {"--from", "01.10.2026", "--to", "01.11.2026", "--verbose"},
    };
    for (const auto& args : wrong)
        EXPECT_THROW(Parse(args), std::invalid_argument) << ::testing::PrintToString(args);
}
