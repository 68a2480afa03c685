#pragma once

#include "ZelStatusBarTypes.h"

#include <QDate>
#include <QList>

#include <memory>
#include <vector>

class QTimer;

// The panels of one TZelStatusBar, and the one timer that drives its clocks and busy gauges.
class TZelStatusPanels {
public:
    explicit TZelStatusPanels(TZelStatusBar& bar);
    ~TZelStatusPanels();
    TZelStatusPanels(const TZelStatusPanels&) = delete;
    TZelStatusPanels& operator=(const TZelStatusPanels&) = delete;

    TZelStatusBar& StatusBar() const { return Bar_; }
    int Count() const { return int(Items_.size()); }
    // Panel i (0-based); raises EListError outside 0..Count-1.
    TZelStatusPanel& operator[](int index) const { return *Items(index); }
    TZelStatusPanel* Items(int index) const;
    int IndexOf(const TZelStatusPanel* panel) const;
    TZelStatusPanel& Add();
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    // Replaces the panels by copies of the source's panels.
    void Assign(const TZelStatusPanels& source);

    // Inside an update, panel redraws wait; EndUpdate redraws the whole bar once.
    void BeginUpdate() { ++UpdateCount_; }
    void EndUpdate();
    bool Updating() const { return UpdateCount_ > 0; }
    // One panel: redraw it at once. nullptr: invalidate the whole bar.
    void Update(TZelStatusPanel* panel);

    // The shared timer: nullptr until a clock or a running busy gauge needs it.
    QTimer* Timer() const { return Timer_.get(); }
    const QList<TZelStatusPanel*>& TimedPanels() const { return TimedPanels_; }
    void RegisterTimedPanel(TZelStatusPanel* panel);
    void UnregisterTimedPanel(TZelStatusPanel* panel);
    // One tick of the timer (the timer's own timeout runs this).
    void TimerTick();

    // Timer registrations of all bars together (checked at program end).
    static int TimerRegistrations();

private:
    void SetIntervalForRemaining();

    TZelStatusBar& Bar_;
    std::vector<std::unique_ptr<TZelStatusPanel>> Items_;
    int UpdateCount_ = 0;
    std::unique_ptr<QTimer> Timer_;
    QList<TZelStatusPanel*> TimedPanels_;
    QDate Today_;
};
