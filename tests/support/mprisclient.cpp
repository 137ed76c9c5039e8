/*
 * Drives the player's MPRIS object from the test's side, over a D-Bus connection separate from the
 * one Qt gives the process. Get and Set both go through Call, which sends without blocking and
 * runs the event loop until the reply is in. The same loop delivers the player's signals, which
 * the two slots append to the public lists that tests read.
 */
#include "support/mprisclient.h"

#include "player/mpris.h"

#include "support/fixtures.h"
#include "support/sessionbus.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace zel::test {

namespace {

const QString Service = QString::fromLatin1(Mpris::ServiceName);
const QString Path = QString::fromLatin1(Mpris::ObjectPath);
const QString PlayerIface = QString::fromLatin1(Mpris::PlayerInterface);
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString ConnectionName = QStringLiteral("mpris-test-client");

} // namespace

SessionBus& MprisBus()
{
    static SessionBus bus;
    return bus;
}

bool UseMprisBus()
{
    if (!MprisBus().IsRunning())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", MprisBus().Address().toUtf8());
    return true;
}

QVariantMap AsMap(const QVariant& value)
{
    // A dictionary from the bus may still be marshalled in a QDBusArgument, which toMap() cannot
    // read; a value without one is converted as it stands.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

MprisClient::MprisClient()
    : connection_(std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(MprisBus().Address(), ConnectionName)))
{
    connection_->connect(Service, Path, Properties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(Changed(QString, QVariantMap, QStringList)));
    connection_->connect(Service, Path, PlayerIface, QStringLiteral("Seeked"), this,
                         SLOT(Seeked(qlonglong)));
}

MprisClient::~MprisClient()
{
    // Our handle goes first: Qt closes a named connection only when no QDBusConnection refers to
    // it any more.
    connection_.reset();
    QDBusConnection::disconnectFromBus(ConnectionName);
}

QDBusMessage MprisClient::Call(const QString& interface, const QString& method,
                               const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, interface, method);
    message.setArguments(arguments);
    // The wait of 6000 ms outlasts the call's own 5000 ms, so a player that stays silent ends as
    // an error reply and not as a call still pending.
    QDBusPendingCall pending = connection_->asyncCall(message, 5000);
    EXPECT_TRUE(WaitFor([&] { return pending.isFinished(); }, 6000)) << method.toStdString();
    return pending.reply();
}

QVariant MprisClient::Get(const QString& property, const QString& interface)
{
    const QDBusMessage reply = Call(Properties, QStringLiteral("Get"),
                                    {interface.isEmpty() ? PlayerIface : interface, property});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().isEmpty())
        return {};
    // The Get method wraps its result in a D-Bus variant, and that one layer comes off here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

void MprisClient::Set(const QString& property, const QVariant& value)
{
    // Set takes a D-Bus variant as its third argument, so the value is wrapped; bare, it would go
    // out under its own type.
    const QDBusMessage reply =
        Call(Properties, QStringLiteral("Set"),
             {PlayerIface, property, QVariant::fromValue(QDBusVariant(value))});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

QVariantList MprisClient::Values(const QString& property) const
{
    QVariantList values;
    // An announcement without the property adds nothing, so the list can be shorter than changes.
    for (const QVariantMap& change : changes) {
        if (change.contains(property))
            values << change.value(property);
    }
    return values;
}

void MprisClient::Changed(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // PropertiesChanged is one signal for every interface of the object, so those of other
    // interfaces are dropped here.
    if (interface == PlayerIface)
        changes << changed;
}

} // namespace zel::test
