// The connections that reach an object from the signals of its descendants, counted, so that a test
// can tell a connection made twice or not at all from one made once.
#pragma once

#include <QAction>
#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

#include <map>
#include <string>

namespace qvtest
{

// The number of connections of one signal, to any receiver.
inline int ReceiverCount(const QObject& sender, const QMetaMethod& signal)
{
    // QObject::receivers is protected: a member pointer named through a class derived from QObject
    // reaches it on any object.
    struct Access : QObject
    {
        using QObject::receivers;
    };
    const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
    return (sender.*(&Access::receivers))(code.constData());
}

// The object's name, or for an unnamed action its text (a menu's entries carry no names).
inline std::string SenderName(const QObject& sender)
{
    if (!sender.objectName().isEmpty())
        return sender.objectName().toStdString();
    if (const auto* pAction = qobject_cast<const QAction*>(&sender))
        return "action \"" + pAction->text().toStdString() + "\"";
    return std::string("unnamed ") + sender.metaObject()->className();
}

// The connections from the signals of pSenders and its descendants to pReceiver, by
// "sender.signal(arguments)", with their number. Qt counts a signal's connections only all together:
// those to pReceiver are told apart by undoing them, so they are gone afterwards and this is the
// last use a test makes of the receiver.
inline std::map<std::string, int> TakeConnections(QObject* pSenders, QObject* pReceiver)
{
    QList<QObject*> senders = pSenders->findChildren<QObject*>();
    senders.prepend(pSenders);
    std::map<std::string, int> connections;
    for (QObject* pSender : senders)
    {
        const QMetaObject* pMeta = pSender->metaObject();
        for (int i = 0; i < pMeta->methodCount(); ++i)
        {
            const QMetaMethod signal = pMeta->method(i);
            // A signal's form without its default argument is the same signal.
            if (signal.methodType() != QMetaMethod::Signal ||
                (signal.attributes() & QMetaMethod::Cloned) != 0)
                continue;
            const int nBefore = ReceiverCount(*pSender, signal);
            if (nBefore == 0)
                continue;
            QObject::disconnect(pSender, signal, pReceiver, QMetaMethod());
            const int nToReceiver = nBefore - ReceiverCount(*pSender, signal);
            if (nToReceiver > 0)
                connections[SenderName(*pSender) + "." + signal.methodSignature().toStdString()] +=
                    nToReceiver;
        }
    }
    return connections;
}

} // namespace qvtest
