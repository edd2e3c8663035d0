// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <DDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class ReaderConfig;
class SecretStore;
class SyncSession;

// "Sync…": where the reading records are kept in step across machines. The server address
// (https; http only to this machine or when the user allows unencrypted connections, with a
// warning), the account, the folder, this machine's name as the others show it, what is synced
// besides the books' records, and "Sync now". The password goes to the secret store, never to
// the settings file; where there is none it is kept for this session only, and the dialog says
// so. "OK" stores and closes, "Sync now" stores and syncs, "Cancel" stores nothing.
class SyncSettingsDialog : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    // `session` and `secrets` may be null (no sync now, no secret store); neither is owned.
    SyncSettingsDialog(const ReaderConfig &config, SyncSession *session, SecretStore *secrets,
                       QWidget *parent = nullptr);

    // Stores what the fields say and hands the session the new settings and password. False,
    // with the reason shown, when the address cannot be used; nothing is stored then.
    bool apply();

private:
    void onButtonClicked(int index);
    void updateAddressWarning();
    void showStatus(const QString &text);

    const ReaderConfig &m_config;
    SyncSession *m_session;
    SecretStore *m_secrets;
    QLineEdit *m_server = nullptr;
    QCheckBox *m_allowUnencrypted = nullptr;
    QLabel *m_addressWarning = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_machineName = nullptr;
    QCheckBox *m_rules = nullptr;
    QCheckBox *m_appearance = nullptr;
    QLabel *m_status = nullptr;
    int m_syncNowButton = -1;
    int m_cancelButton = -1;
    int m_okButton = -1;
};
