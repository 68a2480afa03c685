#pragma once

#include <QLabel>
#include <QVariant>

enum TZelStaticType { stText, stRequired };

// A label that keeps a value; with stText its caption shows the value.
class TZelStatic : public QLabel {
    Q_OBJECT
public:
    explicit TZelStatic(QWidget* parent = nullptr);

    QVariant Value() const { return m_value; }
    void SetValue(const QVariant& value);
    TZelStaticType ValueType() const { return m_valueType; }
    void SetValueType(TZelStaticType type) { m_valueType = type; }

private:
    QVariant m_value;
    TZelStaticType m_valueType = stText;
};
