/*
 * Holds the panels of one status bar and runs the one QTimer that they share. Changes to the list
 * ask the bar to invalidate its surface, while Update repaints a single panel or the whole bar and
 * stays silent inside a BeginUpdate/EndUpdate pair. Registering the first timed panel creates the
 * timer, unregistering the last destroys it, and its interval follows the fastest registered
 * panel. A file-wide counter sums the registrations of all bars and is checked when static objects
 * are destroyed.
 */
#include "ZelStatusBarPanels.h"

#include "ZelStatusBar.h"
#include "ZelStatusBarPanel.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BusyInterval = 50;
constexpr int TimeInterval = 1000;
constexpr int DateInterval = 60000;

int Registrations = 0;

// Reported at program end: panels still registered with a timer are a programming error.
struct TTimerRegistrationCheck {
    ~TTimerRegistrationCheck()
    {
        if (Registrations != 0)
            std::fputs("TZelStatusBar: Unbalanced timer registrations\n", stderr);
    }
} TimerRegistrationCheck;

} // namespace

TZelStatusPanels::TZelStatusPanels(TZelStatusBar& bar) : Bar_(bar) {}

TZelStatusPanels::~TZelStatusPanels()
{
    Clear();
}

TZelStatusPanel* TZelStatusPanels::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return Items_[size_t(index)].get();
}

// Compares addresses, not contents; nullptr finds an emptied slot if there is one, otherwise the
// answer is -1.
int TZelStatusPanels::IndexOf(const TZelStatusPanel* panel) const
{
    for (size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i].get() == panel)
            return int(i);
    return -1;
}

TZelStatusPanel& TZelStatusPanels::Add()
{
    Items_.push_back(std::make_unique<TZelStatusPanel>(*this));
    Bar_.InvalidateSurface();
    return *Items_.back();
}

void TZelStatusPanels::Delete(int index)
{
    // Called for its range check alone: it throws before anything is moved.
    Items(index);
    // The panel leaves the list before it is destroyed, so code that runs during its destruction
    // finds the list already closed up.
    std::unique_ptr<TZelStatusPanel> panel = std::move(Items_[size_t(index)]);
    Items_.erase(Items_.begin() + index);
    panel.reset();
    Bar_.InvalidateSurface();
}

void TZelStatusPanels::Clear()
{
    while (!Items_.empty()) {
        // Emptied before it is popped: while the panel's destructor runs, its slot still exists
        // but IndexOf no longer finds the panel.
        Items_.back().reset();
        Items_.pop_back();
    }
    Bar_.InvalidateSurface();
}

void TZelStatusPanels::Move(int from, int to)
{
    Items(from);
    Items(to);
    if (from == to)
        return;
    // "to" is the index the panel has afterwards. With A B C D, Move(0, 2) erases A, leaving B C
    // D, and inserts at 2, giving B C A D.
    std::unique_ptr<TZelStatusPanel> panel = std::move(Items_[size_t(from)]);
    Items_.erase(Items_.begin() + from);
    Items_.insert(Items_.begin() + to, std::move(panel));
    Bar_.InvalidateSurface();
}

void TZelStatusPanels::Assign(const TZelStatusPanels& source)
{
    // Without this, Clear would empty the source before it is copied.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    for (const auto& panel : source.Items_)
        Add().Assign(*panel);
    EndUpdate();
}

void TZelStatusPanels::EndUpdate()
{
    // Pairs may nest, and just the outermost one redraws; a surplus EndUpdate is ignored.
    if (UpdateCount_ > 0 && --UpdateCount_ == 0)
        Update(nullptr);
}

void TZelStatusPanels::Update(TZelStatusPanel* panel)
{
    if (UpdateCount_ > 0)
        return;
    if (panel) {
        int index = IndexOf(panel);
        if (index >= 0)
            Bar_.RepaintPanel(index);
    } else {
        Bar_.InvalidateSurface();
    }
}

void TZelStatusPanels::RegisterTimedPanel(TZelStatusPanel* panel)
{
    if (!Timer_) {
        Timer_ = std::make_unique<QTimer>();
        QObject::connect(Timer_.get(), &QTimer::timeout, [this] { TimerTick(); });
        // The day is noted when the timer is created, so the first tick has something to compare
        // with.
        Today_ = QDate::currentDate();
    }
    if (TimedPanels_.contains(panel))
        return;
    TimedPanels_.append(panel);
    ++Registrations;
    bool only = TimedPanels_.size() == 1;
    switch (panel->PanelType()) {
    case sptDate:
        if (only)
            Timer_->setInterval(DateInterval);
        break;
    case sptTime:
    case sptDateTime:
    case sptTimeDate:
        // The interval may be shortened here but not lengthened: after a date panel 60000 becomes
        // 1000, while a running 50 stays.
        if (only || Timer_->interval() > TimeInterval)
            Timer_->setInterval(TimeInterval);
        break;
    default:
        Timer_->setInterval(BusyInterval);
        break;
    }
    Timer_->start();
}

void TZelStatusPanels::UnregisterTimedPanel(TZelStatusPanel* panel)
{
    // The counter drops only if the panel was in the list, so a repeated call does no harm to the
    // balance.
    if (TimedPanels_.removeAll(panel) > 0)
        --Registrations;
    if (!Timer_)
        return;
    if (TimedPanels_.isEmpty())
        Timer_.reset();
    else
        SetIntervalForRemaining();
}

void TZelStatusPanels::SetIntervalForRemaining()
{
    auto any = [this](auto test) { return std::any_of(TimedPanels_.begin(), TimedPanels_.end(), test); };
    if (any([](TZelStatusPanel* p) { return p->IsBusyGauge(); }))
        Timer_->setInterval(BusyInterval);
    else if (any([](TZelStatusPanel* p) { return p->IsDateTimePanel() && p->PanelType() != sptDate; }))
        Timer_->setInterval(TimeInterval);
    else
        Timer_->setInterval(DateInterval);
}

void TZelStatusPanels::TimerTick()
{
    bool dateChanged = false;
    QDate today = QDate::currentDate();
    if (today != Today_) {
        Today_ = today;
        dateChanged = true;
    }
    // Loops over a copy, so that a panel registering or unregistering meanwhile does not disturb
    // the iteration.
    const QList<TZelStatusPanel*> panels = TimedPanels_;
    for (TZelStatusPanel* panel : panels) {
        // A date panel is rewritten only on the tick that sees a new day; clock panels are
        // rewritten on each tick, even at the busy gauge's pace.
        if (panel->PanelType() == sptDate) {
            if (dateChanged)
                panel->UpdateDateTimeText();
        } else if (panel->IsDateTimePanel()) {
            panel->UpdateDateTimeText();
        } else if (panel->IsBusyGauge()) {
            Bar_.RepaintPanel(IndexOf(panel));
        }
    }
}

int TZelStatusPanels::TimerRegistrations()
{
    return Registrations;
}
