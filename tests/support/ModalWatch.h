// Answers a modal window that a test expects. A watch belongs to the test that set it: a window
// that does not come within the deadline fails that test (and a modal window that is open then
// is closed, so that the test does not hang in it), and a watch still waiting when its test ends
// fails that test too and is dropped, so that it never answers a window of the next test.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class QWidget;
namespace testing {
class TestEventListener;
}

// Polls `ready` every 10 ms; once it gives a window, runs `action` on it, once.
void WatchForModal(std::function<QWidget*()> ready, std::function<void(QWidget*)> action, std::string what,
                   std::chrono::milliseconds deadline = std::chrono::seconds(60));

// The listener that ends the watches of each test with the test; the test main installs it.
testing::TestEventListener* NewModalWatchOwner();
