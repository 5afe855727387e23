// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/remote_desktop_session.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace kivro::platform::portal {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The device types of SelectDevices and of Start's answer.
constexpr uint kKeyboard = 1;
// Keep the grant until the PC user withdraws it in the desktop's settings.
constexpr uint kPersistUntilRevoked = 2;
// The first interface version that keeps a grant across sessions.
constexpr unsigned kRestoreSince = 2;
// How long one key may take the portal: far more than it ever needs.
constexpr std::chrono::milliseconds kKeyLimit{5'000};
// The Response codes of a request.
constexpr uint kResponseGranted = 0;
constexpr uint kResponseCancelled = 1;

// What the bus said, in a few German words for the status line.
std::string portal_error_text(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject: return "kein Desktop-Portal am Sitzungsbus";
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownProperty:
        case QDBusError::InvalidArgs: return "Desktop-Portal ohne RemoteDesktop";
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut: return "Desktop-Portal antwortet nicht";
        case QDBusError::Disconnected:
        case QDBusError::NoServer: return "kein Sitzungsbus (D-Bus)";
        default: return "Desktop-Portal: " + error.message().toStdString();
    }
}

QString session_path_of(const QVariant& value) {
    // Given as a string by older portals, as an object path by newer ones.
    if (value.canConvert<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

}  // namespace

RemoteDesktopSession::RemoteDesktopSession(QDBusConnection bus, EventPump& pump) : bus_(std::move(bus)), pump_(pump) {}

RemoteDesktopSession::~RemoteDesktopSession() {
    stop_listening_to_request();
    close_session();
}

QDBusMessage RemoteDesktopSession::call_and_wait(const QDBusMessage& call, std::chrono::milliseconds limit) {
    // The bus ends the call at the limit; the watcher wakes the event
    // processing when the answer is in, whichever comes first.
    QDBusPendingCall pending = bus_.asyncCall(call, static_cast<int>(limit.count()));
    QDBusPendingCallWatcher watcher(pending);
    bool done = watcher.isFinished();
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&done] { done = true; });
    const EventPump::Time deadline = pump_.now() + limit + std::chrono::seconds(1);
    while (!done && pump_.now() < deadline) pump_.wait_events_until(deadline);
    if (!pending.isFinished()) return call.createErrorReply(QDBusError::Timeout, QStringLiteral("no answer"));
    return pending.reply();
}

bool RemoteDesktopSession::probe(std::chrono::milliseconds limit, std::string& error) {
    if (!bus_.isConnected()) {
        error = "kein Sitzungsbus (D-Bus)";
        return false;
    }
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"));
    get << kRemoteDesktop << QStringLiteral("version");
    const QDBusMessage reply = call_and_wait(get, limit);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error = portal_error_text(QDBusError(reply));
        return false;
    }
    version_ = reply.arguments().first().value<QDBusVariant>().variant().toUInt();
    if (version_ == 0) {
        error = "Desktop-Portal ohne RemoteDesktop";
        return false;
    }
    return true;
}

QString RemoteDesktopSession::next_token() { return QStringLiteral("kivrolink%1").arg(++tokens_); }

void RemoteDesktopSession::start(const std::string& restore_token, std::function<void(const StartAnswer&)> answered) {
    if (state_ != State::Idle) return;
    answered_ = std::move(answered);
    restore_token_ = restore_token;
    state_ = State::Creating;
    send_request(QStringLiteral("CreateSession"), {},
                 {{QStringLiteral("session_handle_token"), next_token()}});
}

void RemoteDesktopSession::send_request(const QString& method, QVariantList arguments, QVariantMap options) {
    const QString token = next_token();
    options.insert(QStringLiteral("handle_token"), token);
    // The request's path is known before the call: the portal builds it from
    // the caller's name on the bus and the token.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listen_to_request(kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
    arguments << options;
    call.setArguments(arguments);
    if (!bus_.callWithCallback(call, this, SLOT(handle_returned(QDBusObjectPath)), SLOT(call_failed(QDBusError))))
        finish(StartOutcome::Failed, portal_error_text(bus_.lastError()));
}

void RemoteDesktopSession::listen_to_request(const QString& path) {
    stop_listening_to_request();
    request_path_ = path;
    bus_.connect(kService, request_path_, kRequest, QStringLiteral("Response"), this,
                 SLOT(request_answered(uint, QVariantMap, QDBusMessage)));
}

void RemoteDesktopSession::stop_listening_to_request() {
    if (request_path_.isEmpty()) return;
    bus_.disconnect(kService, request_path_, kRequest, QStringLiteral("Response"), this,
                    SLOT(request_answered(uint, QVariantMap, QDBusMessage)));
    request_path_.clear();
}

void RemoteDesktopSession::handle_returned(const QDBusObjectPath& handle) {
    // A portal older than the documented paths names another one.
    if (state_ != State::Idle && state_ != State::Started && handle.path() != request_path_)
        listen_to_request(handle.path());
}

void RemoteDesktopSession::call_failed(const QDBusError& error) { finish(StartOutcome::Failed, portal_error_text(error)); }

void RemoteDesktopSession::request_answered(uint response, const QVariantMap& results, const QDBusMessage& signal) {
    if (signal.path() != request_path_) return;
    stop_listening_to_request();
    if (response != kResponseGranted) {
        // The PC user's "no" comes as a cancel, at the dialog of Start.
        if (response == kResponseCancelled)
            finish(StartOutcome::Refused, "Freigabe am PC abgelehnt");
        else
            finish(StartOutcome::Failed, "Freigabe am PC nicht erteilt");
        return;
    }
    switch (state_) {
        case State::Creating: {
            session_path_ = session_path_of(results.value(QStringLiteral("session_handle")));
            if (session_path_.isEmpty()) {
                finish(StartOutcome::Failed, "Desktop-Portal: keine Sitzung");
                return;
            }
            bus_.connect(kService, session_path_, kSession, QStringLiteral("Closed"), this,
                         SLOT(session_closed(QVariantMap, QDBusMessage)));
            QVariantMap options{{QStringLiteral("types"), kKeyboard}};
            if (version_ >= kRestoreSince) {
                options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
                if (!restore_token_.empty())
                    options.insert(QStringLiteral("restore_token"), QString::fromStdString(restore_token_));
            }
            state_ = State::SelectingDevices;
            send_request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session_path_))},
                         options);
            return;
        }
        case State::SelectingDevices:
            state_ = State::Starting;
            // No window of this program is the dialog's parent: the one
            // with the focus may be another's, or there is none.
            send_request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_path_)), QString()},
                         {});
            return;
        case State::Starting:
            if ((results.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0) {
                finish(StartOutcome::Refused, "Freigabe am PC ohne Tastatur");
                return;
            }
            finish(StartOutcome::Granted, {}, results.value(QStringLiteral("restore_token")).toString().toStdString());
            return;
        case State::Idle:
        case State::Started: return;
    }
}

void RemoteDesktopSession::finish(StartOutcome outcome, const std::string& reason, const std::string& restore_token) {
    if (state_ == State::Idle || state_ == State::Started) return;
    stop_listening_to_request();
    if (outcome == StartOutcome::Granted) {
        state_ = State::Started;
    } else {
        close_session();
        state_ = State::Idle;
    }
    // Taken out first: the answer may start the session anew.
    auto answered = std::move(answered_);
    answered_ = nullptr;
    if (answered) answered({outcome, reason, restore_token});
}

void RemoteDesktopSession::session_closed(const QVariantMap&, const QDBusMessage& signal) {
    if (signal.path() != session_path_) return;
    const bool was_started = state_ == State::Started;
    close_session();
    if (was_started) {
        state_ = State::Idle;
        if (ended_) ended_("Freigabe am PC beendet");
    } else {
        finish(StartOutcome::Failed, "Freigabe am PC beendet");
    }
}

void RemoteDesktopSession::close_session() {
    if (session_path_.isEmpty()) return;
    bus_.disconnect(kService, session_path_, kSession, QStringLiteral("Closed"), this,
                    SLOT(session_closed(QVariantMap, QDBusMessage)));
    // Nobody waits for the answer; the portal ends the session's devices.
    bus_.send(QDBusMessage::createMethodCall(kService, session_path_, kSession, QStringLiteral("Close")));
    session_path_.clear();
}

bool RemoteDesktopSession::key(std::uint16_t code, bool pressed) {
    if (state_ != State::Started) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, QStringLiteral("NotifyKeyboardKeycode"));
    call << QVariant::fromValue(QDBusObjectPath(session_path_)) << QVariantMap() << int{code}
         << uint{pressed ? 1u : 0u};
    const QDBusMessage reply = call_and_wait(call, kKeyLimit);
    // Ended meanwhile (the Closed signal came first), or ended by this answer.
    if (state_ != State::Started) return false;
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    close_session();
    state_ = State::Idle;
    if (ended_) ended_(portal_error_text(QDBusError(reply)));
    return false;
}

}  // namespace kivro::platform::portal
