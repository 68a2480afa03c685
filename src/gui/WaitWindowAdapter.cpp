/*
 * Forwards the export run's calls to the wait form, converting text between UTF-8 std::string and
 * QString; the form must outlive the adapter.
 */
#include "WaitWindowAdapter.h"

#include "components/ZelExecWaitFrm.h"

bool TWaitWindowAdapter::IsShowing() const
{
    return m_waitForm.isVisible();
}

std::string TWaitWindowAdapter::MessageText() const
{
    return m_waitForm.MessageText().toStdString();
}

void TWaitWindowAdapter::SetMessageText(const std::string& text)
{
    m_waitForm.SetMessageText(QString::fromStdString(text));
}

void TWaitWindowAdapter::RepaintNow()
{
    m_waitForm.Repaint();
}
