#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// The link of a bindable control to a named property of an object (Qt's property system).
class TZelObjectBinding {
public:
    enum class TPropertyKind { Integer, DateTime };

    QObject* BoundObject() const { return m_object; }
    void SetBoundObject(QObject* object) { m_object = object; }
    QString DataProperty() const { return m_property; }
    void SetDataProperty(const QString& name) { m_property = name; }
    bool IsBound() const { return m_object && !m_property.isEmpty(); }
    bool IsReadOnly() const { return m_readOnly; }

    // Checks that the object has a property of this name and kind; a property without a setter
    // makes the binding read-only. Throws EConvertError naming the control.
    void Check(const QString& controlName, TPropertyKind kind);
    QVariant Read() const;
    // Throws Exception on a read-only binding.
    void Write(const QString& controlName, const QVariant& value) const;

private:
    QPointer<QObject> m_object;
    QString m_property;
    bool m_readOnly = false;
};
