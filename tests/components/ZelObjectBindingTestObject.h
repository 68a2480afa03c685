#pragma once

#include <QObject>

// An object with the kinds of property the bindable controls accept and refuse.
class BindingTestObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Kind READ Kind WRITE SetKind)
    Q_PROPERTY(int Fixed READ Kind)
    Q_PROPERTY(double Day READ Day WRITE SetDay)
    Q_PROPERTY(double FixedDay READ Day)
    Q_PROPERTY(QString Name READ Name)
public:
    int Kind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; ++Writes; }
    double Day() const { return m_day; }
    void SetDay(double day) { m_day = day; ++Writes; }
    QString Name() const { return QStringLiteral("name"); }

    int Writes = 0;

private:
    int m_kind = 1;
    double m_day = 45356; // 05.03.2024
};
