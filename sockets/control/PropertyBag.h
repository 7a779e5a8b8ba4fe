#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// The per-control property store a containing form keeps: named values in the
// order they were written. A value equal to its default is not kept, so a control
// left at its defaults stores nothing.
class PropertyBag {
public:
    PropertyBag() = default;

    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue);

    bool Contains(const QString &name) const;
    QStringList Keys() const;

private:
    QList<QPair<QString, QVariant>> m_values;
};
