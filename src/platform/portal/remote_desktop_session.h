// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyboard-only session of the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop on the session bus), the way GNOME
// lets a program type without any permission of the system: the desktop
// asks the PC user in a dialog, and once granted, takes evdev key codes and
// reads them through the session's layout, as it reads a keyboard's.
//
// Every step of the conversation is a request whose answer comes later as
// the Response signal of a Request object; a dialog may stay open for
// minutes. So the session is started with a call that returns at once and
// answers from the event processing, never with a wait.
//
// The interface description that xdg-desktop-portal-dev ships names its
// dictionaries without the annotations Qt's generator needs, so the calls
// are written out here, by name.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/event_pump.h"
#include "platform/uinput/key_event_writer.h"

class QDBusError;
class QDBusMessage;
class QDBusObjectPath;

namespace kivro::platform::portal {

enum class StartOutcome : std::uint8_t {
    Granted,
    Refused,  // the PC user said no in the dialog
    Failed,   // the portal or the desktop could not start it
};

struct StartAnswer {
    StartOutcome outcome = StartOutcome::Failed;
    std::string reason;         // in a few German words, when not granted
    std::string restore_token;  // a new one to keep, where the portal gives one
};

class RemoteDesktopSession : public QObject, public uinput::KeyEventWriter {
    Q_OBJECT
public:
    // Its waits run `pump`.
    RemoteDesktopSession(QDBusConnection bus, EventPump& pump);
    ~RemoteDesktopSession() override;
    RemoteDesktopSession(const RemoteDesktopSession&) = delete;
    RemoteDesktopSession& operator=(const RemoteDesktopSession&) = delete;

    // Whether a RemoteDesktop portal answers on the bus: asks for its
    // interface version, waiting in the event processing for `limit` at
    // most. False, and `error` says why in a few German words, when none does.
    bool probe(std::chrono::milliseconds limit, std::string& error);
    // The interface version probe() found. From 2 on the portal keeps a
    // grant when handed the restore token it gave with it.
    unsigned version() const { return version_; }

    // Creates a session, selects the keyboard alone and starts it (the
    // desktop's dialog); returns at once. `answered` is called once, from the
    // event processing, with the answer. `restore_token` (may be empty)
    // stands for a grant given before, where the version takes one.
    void start(const std::string& restore_token, std::function<void(const StartAnswer&)> answered);
    bool started() const { return state_ == State::Started; }
    // Called when the desktop ends a started session (the PC user stopped it
    // in the desktop's own controls, or the portal went away).
    void on_ended(std::function<void(const std::string& reason)> ended) { ended_ = std::move(ended); }

    // One key of the started session (an evdev code); returns once the
    // portal has taken it, waiting in the event processing. The portal may
    // handle calls side by side, so the next key goes only after this one
    // was taken: sent at once, keys were seen to arrive out of order. False
    // while the session is not started, or when the portal did not take it
    // (the session is then over).
    bool key(std::uint16_t code, bool pressed) override;

private slots:
    void handle_returned(const QDBusObjectPath& handle);
    void call_failed(const QDBusError& error);
    // With the signal's message: a signal of an earlier request or session
    // may still be on its way when the next has begun.
    void request_answered(uint response, const QVariantMap& results, const QDBusMessage& signal);
    void session_closed(const QVariantMap& details, const QDBusMessage& signal);

private:
    enum class State : std::uint8_t { Idle, Creating, SelectingDevices, Starting, Started };

    // Sends a request of the portal whose answer comes as the Response
    // signal on the request path, listened to before the call so that a
    // quick answer is not missed.
    void send_request(const QString& method, QVariantList arguments, QVariantMap options);
    void listen_to_request(const QString& path);
    void stop_listening_to_request();
    void finish(StartOutcome outcome, const std::string& reason, const std::string& restore_token = {});
    void close_session();
    QString next_token();
    // The call's reply or error, waited for in the event processing; an
    // error of its own after `limit`.
    QDBusMessage call_and_wait(const QDBusMessage& call, std::chrono::milliseconds limit);

    QDBusConnection bus_;
    EventPump& pump_;
    unsigned version_ = 0;
    State state_ = State::Idle;
    std::string restore_token_;
    std::function<void(const StartAnswer&)> answered_;
    std::function<void(const std::string&)> ended_;
    QString request_path_;  // the request whose Response is listened to
    QString session_path_;
    unsigned tokens_ = 0;
};

}  // namespace kivro::platform::portal
