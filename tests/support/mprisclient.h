#pragma once

// The player's MPRIS object as a desktop reaches it, on a session bus of the test program's
// own: its methods called as playerctl calls them, its properties read and set, and what
// it announces written down.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace zel::test {

class SessionBus;

// The bus of this test program, started the first time it is asked for, which must come
// before anything asks Qt for the session bus.
SessionBus& MprisBus();

// Points the session bus of this process at MprisBus(); false when it did not start.
bool UseMprisBus();

// A property's value that came as a D-Bus dictionary.
QVariantMap AsMap(const QVariant& value);

class MprisClient : public QObject {
    Q_OBJECT
public:
    // Connects to MprisBus() and listens to what the player announces.
    MprisClient();
    ~MprisClient() override;

    bool IsConnected() const { return connection_ && connection_->isConnected(); }

    // A method call over the bus. The player answers from this very thread, so the call
    // waits with the event loop running; a call that gets no answer fails the test.
    QDBusMessage Call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    // A property of the Player interface (or of `interface`); a refusal fails the test.
    QVariant Get(const QString& property, const QString& interface = QString());
    void Set(const QString& property, const QVariant& value);
    QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap Metadata() { return AsMap(Get(QStringLiteral("Metadata"))); }

    // What the player announced: the changed properties of the Player interface, one map
    // for each announcement, and the positions of its Seeked signals.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;
    // The values announced for one property, in order.
    QVariantList Values(const QString& property) const;

public slots:
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&);
    void Seeked(qlonglong position) { seeks << position; }

private:
    std::unique_ptr<QDBusConnection> connection_;
};

} // namespace zel::test
