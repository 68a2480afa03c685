// Prints the six statements of an export of a period, with their parameters as literals, as one
// isql-fb script in list form: what the link benchmark gives isql-fb to fetch.
//
//     link_statements DD.MM.YYYY DD.MM.YYYY > script.sql
#include "../export/BenchStatements.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: link_statements FROM TO (DD.MM.YYYY)\n");
        return 2;
    }
    try {
        TBenchStatementOptions options;
        options.StartDate = ParseDate(argv[1]);
        options.EndDate = ParseDate(argv[2]);
        std::string script = "SET LIST ON;\nSET COUNT OFF;\nSET STATS OFF;\n";
        for (const auto& side : {DeliveriesSideStatements(options), SalesSideStatements(options)})
            for (const TBenchStatement& statement : side)
                script += WithLiterals(statement) + ";\n";
        script += "QUIT;\n";
        std::fputs(script.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "link_statements: %s\n", error.what());
        return 1;
    }
}
