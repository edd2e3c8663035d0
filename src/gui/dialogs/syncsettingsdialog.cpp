// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/syncsettingsdialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "core/settings/readerconfig.h"
#include "core/settings/synckeys.h"
#include "core/sync/secretstore.h"
#include "core/sync/syncsession.h"
#include "core/sync/webdavclient.h"

// Edits the sync settings and hands them on. The constructor fills the fields from the stored
// settings, and a change of the address or its checkbox reruns updateAddressWarning(). "OK" and
// "Sync now" both go through apply(), which checks the address, stores the settings, lets the
// session reload them and passes on a newly typed password; "Sync now" then starts the session and
// leaves the dialog open. Results come back later through the session's signals and the secret
// store's answer, and share the one status label.
DWIDGET_USE_NAMESPACE

namespace
{
// True for an http address that addressProblem() refuses once unencrypted connections are
// disallowed. The caller asks this after the address has passed with the checkbox as it stands, so
// true then means that it passes because of the checkbox alone.
bool isPlainHttpElsewhere(const QString &address)
{
    const QUrl url(address.trimmed());
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           !WebDavClient::addressProblem(url, false).isEmpty();
}
} // namespace

// Keeps `config` by reference and writes to it in apply(), so it must outlive the dialog.
SyncSettingsDialog::SyncSettingsDialog(const ReaderConfig &config, SyncSession *session,
                                       SecretStore *secrets, QWidget *parent)
    : DDialog(parent), m_config(config), m_session(session), m_secrets(secrets)
{
    setTitle(tr("Sync"));
    setObjectName(QStringLiteral("syncsettings"));
    setMinimumWidth(520);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    const SyncSession::Settings stored = SyncSession::settings(config);
    m_server = new QLineEdit(stored.server, content);
    m_server->setObjectName(QStringLiteral("syncserver"));
    m_server->setPlaceholderText(
        QStringLiteral("https://cloud.example.org/remote.php/dav/files/USER/"));
    form->addRow(tr("Server address:"), m_server);
    m_allowUnencrypted = new QCheckBox(tr("Allow unencrypted connections (http://)"), content);
    m_allowUnencrypted->setObjectName(QStringLiteral("syncallowunencrypted"));
    m_allowUnencrypted->setChecked(stored.allowUnencrypted);
    form->addRow(QString(), m_allowUnencrypted);
    m_addressWarning = new QLabel(content);
    m_addressWarning->setObjectName(QStringLiteral("syncaddresswarning"));
    m_addressWarning->setWordWrap(true);
    m_addressWarning->setStyleSheet(QStringLiteral("color: #d0342c;"));
    form->addRow(QString(), m_addressWarning);

    m_user = new QLineEdit(stored.user, content);
    m_user->setObjectName(QStringLiteral("syncuser"));
    form->addRow(tr("User:"), m_user);
    m_password = new QLineEdit(content);
    m_password->setObjectName(QStringLiteral("syncpassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The stored password is not put into the field; the placeholder just tells that the session
    // has one. An empty field therefore means "keep it" in apply().
    m_password->setPlaceholderText(session && session->hasPassword() ? tr("(unchanged)")
                                                                     : QString());
    form->addRow(tr("Password:"), m_password);
    m_folder = new QLineEdit(stored.folder, content);
    m_folder->setObjectName(QStringLiteral("syncfolder"));
    form->addRow(tr("Folder:"), m_folder);
    m_machineName =
        new QLineEdit(config.value(SyncKeys::SyncGroup, SyncKeys::MachineName).toString(), content);
    m_machineName->setObjectName(QStringLiteral("syncmachinename"));
    m_machineName->setPlaceholderText(QSysInfo::machineHostName());
    form->addRow(tr("This computer's name:"), m_machineName);

    m_rules = new QCheckBox(tr("Chapter and cleaning rules"), content);
    m_rules->setObjectName(QStringLiteral("syncrules"));
    m_rules->setChecked(stored.syncRules);
    form->addRow(tr("Also sync:"), m_rules);
    m_appearance = new QCheckBox(tr("Appearance"), content);
    m_appearance->setObjectName(QStringLiteral("syncappearance"));
    m_appearance->setChecked(stored.syncAppearance);
    form->addRow(QString(), m_appearance);

    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("syncstatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    addContent(content);

    m_syncNowButton = addButton(tr("Sync now"));
    m_cancelButton = addButton(tr("Cancel"));
    m_okButton = addButton(tr("OK"), true, ButtonRecommend);
    getButton(m_syncNowButton)->setObjectName(QStringLiteral("syncnow"));
    getButton(m_cancelButton)->setObjectName(QStringLiteral("synccancel"));
    getButton(m_okButton)->setObjectName(QStringLiteral("syncok"));
    // "OK" with an address that cannot be used keeps the dialog open, with the reason.
    setOnButtonClickedClose(false);
    connect(this, &DDialog::buttonClicked, this,
            [this](int index, const QString &) { onButtonClicked(index); });

    connect(m_server, &QLineEdit::textChanged, this, &SyncSettingsDialog::updateAddressWarning);
    connect(m_allowUnencrypted, &QCheckBox::toggled, this,
            &SyncSettingsDialog::updateAddressWarning);
    // The fields were filled before the signals were connected, so the first check is made by
    // hand.
    updateAddressWarning();

    if (m_session) {
        connect(m_session, &SyncSession::problem, this, &SyncSettingsDialog::showStatus);
        connect(m_session, &SyncSession::authenticationFailed, this,
                &SyncSettingsDialog::showStatus);
        // The status is replaced only if it still says that syncing is under way, so a problem
        // reported meanwhile stays readable. The comparison needs the same text that
        // onButtonClicked() shows.
        connect(m_session, &SyncSession::idle, this, [this](bool ok) {
            if (ok && m_status->text() == tr("Syncing…"))
                showStatus(tr("Synced."));
        });
    }
}

void SyncSettingsDialog::showStatus(const QString &text)
{
    m_status->setText(text);
}

void SyncSettingsDialog::updateAddressWarning()
{
    const QString address = m_server->text().trimmed();
    QString warning;
    if (!address.isEmpty()) {
        // A reason against the address goes first and also makes apply() fail; the unencrypted
        // warning below appears for an address that is accepted, and stops nothing.
        warning = WebDavClient::addressProblem(QUrl(address), m_allowUnencrypted->isChecked());
        if (warning.isEmpty() && isPlainHttpElsewhere(address))
            warning = tr("Warning: your password and your reading will go over the network "
                         "unencrypted.");
    }
    m_addressWarning->setText(warning);
    m_addressWarning->setVisible(!warning.isEmpty());
}

bool SyncSettingsDialog::apply()
{
    const QString server = m_server->text().trimmed();
    // An empty address passes: it is stored as such and means that sync is off. The check stands
    // before the writes, so a refused address leaves the settings untouched.
    if (!server.isEmpty() &&
        !WebDavClient::addressProblem(QUrl(server), m_allowUnencrypted->isChecked()).isEmpty()) {
        updateAddressWarning();
        m_server->setFocus();
        return false;
    }
    SyncSession::Settings settings;
    settings.server = server;
    settings.user = m_user->text().trimmed();
    settings.folder = m_folder->text().trimmed();
    settings.allowUnencrypted = m_allowUnencrypted->isChecked();
    settings.syncRules = m_rules->isChecked();
    settings.syncAppearance = m_appearance->isChecked();
    SyncSession::storeSettings(m_config, settings);
    const QString machineName = m_machineName->text().trimmed();
    // An emptied field removes the key instead of storing an empty name.
    if (machineName.isEmpty())
        m_config.removeKey(SyncKeys::SyncGroup, SyncKeys::MachineName);
    else
        m_config.setValue(SyncKeys::SyncGroup, SyncKeys::MachineName, machineName);

    // Has to follow the writes above, because the session reads the stored settings again.
    if (m_session)
        m_session->reloadSettings();
    // Not trimmed, unlike the other text fields: spaces may belong to a password.
    const QString password = m_password->text();
    if (password.isEmpty())
        return true;
    // The session gets the password at once, so "Sync now" need not wait for the secret store.
    if (m_session)
        m_session->setPassword(password);
    // With the field empty, a later "OK" does not write the same password again.
    m_password->clear();
    m_password->setPlaceholderText(tr("(unchanged)"));
    const QString sessionOnly =
        tr("No secret store is available: the password is kept for this session only.");
    if (!m_secrets) {
        showStatus(sessionOnly);
        return true;
    }
    // The answer may come after "OK" has closed the dialog and it is destroyed; the pointer is
    // null then and the answer is dropped.
    QPointer<SyncSettingsDialog> dialog(this);
    m_secrets->writePassword(SecretStore::account(settings.user, settings.server), password,
                             [dialog, sessionOnly](const SecretStore::Answer &answer) {
                                 if (!dialog)
                                     return;
                                 dialog->showStatus(
                                     answer.status == SecretStore::Status::Ok
                                         ? tr("The password is kept in the secret store.")
                                         : sessionOnly);
                             });
    return true;
}

void SyncSettingsDialog::onButtonClicked(int index)
{
    // Handled before apply(), so nothing is stored. What an earlier "Sync now" stored stays.
    if (index == m_cancelButton) {
        reject();
        return;
    }
    if (!apply())
        return;
    if (index == m_okButton) {
        accept();
        return;
    }
    // "Sync now".
    if (m_server->text().trimmed().isEmpty()) {
        showStatus(tr("Sync is off: enter a server address."));
    } else if (!m_session) {
        return;
    } else if (!m_session->hasPassword()) {
        showStatus(tr("Enter the password."));
    } else {
        // Set before syncAll(), since the idle handler turns just this text into "Synced."; set
        // afterwards, it could overwrite a result that came at once.
        showStatus(tr("Syncing…"));
        m_session->syncAll();
    }
}
