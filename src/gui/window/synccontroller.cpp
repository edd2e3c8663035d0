// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window/synccontroller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QWidget>

#include "core/sync/secretstore.h"
#include "core/sync/syncsession.h"
#include "gui/dialogs/modalseam.h"
#include "gui/dialogs/syncsettingsdialog.h"

// Stands between the window and one sync session: book openings and closings go in, and the
// session's signals come out as status bar messages, a question or this class's own signals. The
// session and the secret store are children of this object and live as long as it does. Book
// openings are passed on only after start(), and calls about books are dropped while sync is off
// or the name is empty.
SyncController::SyncController(const ReaderConfig &config, QWidget *window,
                               std::function<void(const QString &)> showStatus, QObject *parent)
    : QObject(parent), m_config(config), m_window(window), m_showStatus(std::move(showStatus)),
      m_secrets(new SecretStore(QStringLiteral("quorvel-bramoli"), this)),
      m_session(new SyncSession(config, this))
{
    m_session->setSecretStore(m_secrets);
    connect(m_session, &SyncSession::positionOffered, this, &SyncController::offerPosition);
    connect(m_session, &SyncSession::bookUpdated, this, &SyncController::bookChanged);
    connect(m_session, &SyncSession::settingsUpdated, this, &SyncController::settingsChanged);
    connect(m_session, &SyncSession::problem, this,
            [this](const QString &message) { m_showStatus(message); });
    connect(m_session, &SyncSession::authenticationFailed, this,
            [this](const QString &message) { m_showStatus(message); });
    connect(m_session, &SyncSession::passwordNeeded, this, [this](const QString &message) {
        m_showStatus(message + QLatin1Char(' ') +
                     QCoreApplication::translate("SyncController",
                                                 "Enter it in Sync… in the title-bar menu."));
    });
    connect(m_session, &SyncSession::recovered, this, [this] {
        m_showStatus(
            QCoreApplication::translate("SyncController", "Sync: the server answers again."));
    });
}

SyncController::~SyncController() = default;

void SyncController::start()
{
    // Set even when sync is off: if it is switched on later, bookOpened() passes books on without
    // a second start().
    m_started = true;
    if (m_session->isEnabled())
        m_session->start();
}

void SyncController::bookOpened(const QString &name)
{
    if (m_started && m_session->isEnabled() && !name.isEmpty())
        m_session->bookOpened(name);
}

void SyncController::bookClosed(const QString &name)
{
    // Unlike bookOpened(), this does not ask for m_started, so the session may hear of a closing
    // without having been told of the opening.
    if (m_session->isEnabled() && !name.isEmpty())
        m_session->bookClosed(name);
}

void SyncController::openSettings()
{
    // The dialog works on the same session and secret store as this controller, and lives on the
    // stack until execDialog() returns.
    SyncSettingsDialog dialog(m_config, m_session, m_secrets, m_window);
    ModalSeam::execDialog(&dialog);
}

void SyncController::syncNow()
{
    // With sync off the command leads to the settings and ends there; after switching sync on, the
    // user has to choose it again.
    if (!m_session->isEnabled()) {
        openSettings();
        return;
    }
    m_session->syncAll();
}

void SyncController::offerPosition(const QString &book, int page, const QString &machineName,
                                   const QDateTime &time)
{
    const QString question = SyncSession::offerQuestion(page, machineName, time);
    // Any answer but Yes declines the offer, so the session hears one of the two outcomes for each
    // question.
    if (ModalSeam::question(m_window, QCoreApplication::translate("SyncController", "Sync"),
                            question) == QMessageBox::Yes) {
        // The window is told only if the session reports that it took the offer. It is the same
        // signal that bookUpdated is forwarded to, so the window handles both cases alike.
        if (m_session->acceptOffer(book))
            emit bookChanged(book);
    } else {
        m_session->declineOffer(book);
    }
}
