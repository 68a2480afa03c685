#include "ModalWatch.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TModalWatch {
public:
    TModalWatch(std::function<QWidget*()> ready, std::function<void(QWidget*)> action, std::string what,
                std::chrono::milliseconds deadline)
        : m_ready(std::move(ready)), m_action(std::move(action)), m_what(std::move(what)),
          m_deadline(std::chrono::steady_clock::now() + deadline), m_limit(deadline)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    bool Done() const { return m_done; }
    void FailUnanswered(const char* when) const
    {
        if (!m_done)
            ADD_FAILURE() << "no " << m_what << " came " << when;
    }

private:
    void Poll()
    {
        if (m_done)
            return;
        if (QWidget* modal = m_ready()) {
            Finish();
            m_action(modal);
            return;
        }
        if (std::chrono::steady_clock::now() < m_deadline)
            return;
        FailUnanswered(("within " + std::to_string(m_limit.count()) + " ms").c_str());
        Finish();
        // A window that is open but was not the one expected would hold the test forever.
        if (QWidget* open = QApplication::activeModalWidget()) {
            open->close();
            if (auto* dialog = qobject_cast<QDialog*>(open))
                dialog->done(QDialog::Rejected);
        }
    }
    void Finish()
    {
        m_done = true;
        m_poll.stop();
    }

    std::function<QWidget*()> m_ready;
    std::function<void(QWidget*)> m_action;
    std::string m_what;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::milliseconds m_limit;
    QTimer m_poll;
    bool m_done = false;
};

// The watches of the running test. A finished watch stays until the test ends: its own timer's
// slot may still be on the stack when it finishes.
std::vector<std::unique_ptr<TModalWatch>>& Watches()
{
    static std::vector<std::unique_ptr<TModalWatch>> watches;
    return watches;
}

class TModalWatchOwner : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        // Still the test's own: a failure here is the test's failure.
        for (const auto& watch : Watches())
            watch->FailUnanswered("before the test ended");
        Watches().clear();
    }
};

} // namespace

void WatchForModal(std::function<QWidget*()> ready, std::function<void(QWidget*)> action, std::string what,
                   std::chrono::milliseconds deadline)
{
    Watches().push_back(std::make_unique<TModalWatch>(std::move(ready), std::move(action), std::move(what), deadline));
}

testing::TestEventListener* NewModalWatchOwner()
{
    return new TModalWatchOwner;
}
