// Faults that the sanitizer build must report. Each is chosen by the first argument; the test
// passes only when the runtime names the fault, so a runtime that stops finding faults (or a
// build that lost its sanitizer flags) fails the suite.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void* volatile escaped = nullptr;

int leakFromThread()
{
    // Dropped on a thread that has ended by the time of the check, as the client library's
    // threads end before the programs exit.
    std::thread([] { escaped = std::malloc(48); }).join();
    escaped = nullptr;
    return 0;
}

int heapOverflow(int offset)
{
    char* volatile bytes = new char[8];
    bytes[8 + offset] = 1;
    delete[] bytes;
    return 0;
}

int signedOverflow(int increment)
{
    volatile int value = INT_MAX;
    value = value + increment;
    return value == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "leak") == 0)
        return leakFromThread();
    if (std::strcmp(argv[1], "heap-overflow") == 0)
        return heapOverflow(argc - 2);
    if (std::strcmp(argv[1], "signed-overflow") == 0)
        return signedOverflow(argc - 1);
    return 2;
}
