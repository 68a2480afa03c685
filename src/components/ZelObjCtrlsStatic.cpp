/*
 * Stores any variant and, for stText, shows it literally, without interpreting markup.
 */
#include "ZelObjCtrlsStatic.h"

#include "ZelMisc.h"

TZelStatic::TZelStatic(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TZelStatic::SetValue(const QVariant& value)
{
    m_value = value;
    if (m_valueType == stText)
        setText(VariantToText(value));
}
