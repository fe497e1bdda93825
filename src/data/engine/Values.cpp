#include "data/engine/Values.h"

#include <QDateTime>

namespace data {

QVariant sqlText(const QString& text)
{
    // A default-constructed QString would bind as null; the empty text is a value.
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

QVariant sqlDate(const std::optional<QDate>& d)
{
    if (!d || !d->isValid())
        return nullText();
    return d->toString(Qt::ISODate);
}

QVariant sqlTime(const std::optional<QTime>& t)
{
    if (!t || !t->isValid())
        return nullText();
    return t->toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QDate> toDate(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid())
        return date;
    return std::nullopt;
}

std::optional<QTime> toTime(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A date-and-time text keeps its time part after the blank or the "T".
    // Found by hand: this runs for every row of a large result.
    qsizetype split = text.indexOf(u' ');
    if (split < 0)
        split = text.indexOf(u'T');
    if (split > 0 && text.left(split).contains(u'-'))
        text = text.mid(split + 1);
    // The stored form first, by the fast ISO reader.
    const QTime iso = QTime::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    for (const QString& format :
         {QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm")}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

} // namespace data
