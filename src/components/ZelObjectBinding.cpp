/*
 * Connects a control to a named Qt property of an object. Check looks the property up, verifies
 * its type for the kind of control and records whether it can be written. Read and Write then go
 * through the property by name, and Write relies on the flag Check recorded. Errors are thrown
 * with the control's name in the text.
 */
#include "ZelObjectBinding.h"

#include "platform/Exception.h"

#include <QMetaProperty>

namespace {

bool IsIntegerType(int typeId)
{
    // Only these four types count as integers; a bool or short property is rejected.
    return typeId == QMetaType::Int || typeId == QMetaType::UInt || typeId == QMetaType::LongLong ||
           typeId == QMetaType::ULongLong;
}

bool IsFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

std::string ControlMessage(const QString& controlName, const QString& detail)
{
    return QStringLiteral("Control: %1 [%2]").arg(controlName, detail).toStdString();
}

} // namespace

void TZelObjectBinding::Check(const QString& controlName, TPropertyKind kind)
{
    const QMetaObject* meta = m_object->metaObject();
    // The lookup covers inherited properties but not dynamic ones, which are absent from the
    // meta-object.
    const int index = meta->indexOfProperty(m_property.toUtf8().constData());
    if (index < 0)
        throw EConvertError(ControlMessage(
            controlName, QStringLiteral("Class %1 does not define a property named: %2!")
                             .arg(QString::fromLatin1(meta->className()), m_property)));
    const QMetaProperty property = meta->property(index);
    // A read-only property passes the check, so a control can still display it; only Write
    // refuses.
    m_readOnly = !property.isWritable();
    const int typeId = property.metaType().id();
    if (kind == TPropertyKind::Integer && !IsIntegerType(typeId))
        throw EConvertError(ControlMessage(controlName, QStringLiteral("Property must be of type Integer.")));
    // Date and time values are expected as floating-point numbers, so a QDateTime property fails
    // here.
    if (kind == TPropertyKind::DateTime && !IsFloatType(typeId))
        throw EConvertError(ControlMessage(controlName, QStringLiteral("Property must be of type TDateTime.")));
}

QVariant TZelObjectBinding::Read() const
{
    return m_object->property(m_property.toUtf8().constData());
}

void TZelObjectBinding::Write(const QString& controlName, const QVariant& value) const
{
    if (m_readOnly)
        throw Exception(ControlMessage(controlName,
                                       QStringLiteral("Can't set property. DataProperty is a readonly property!")));
    m_object->setProperty(m_property.toUtf8().constData(), value);
}
