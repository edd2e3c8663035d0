// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCodec>

// What a GBK book is read with: GB18030, which reads every character of GBK from the same bytes
// and also its four-byte sequences (rare ideographs, emoji, ḿ), together with the euro sign that
// Windows' GBK writes as the single byte 0x80, which GB18030 leaves unassigned. Qt finds it by
// its own name, "GB18030-GBK"; the program shows and stores it as "GBK".
//
// Decoding with a ConverterState holds back the bytes of a character cut at the end of a call,
// as the other codecs do; without one such bytes are dropped. Encoding writes GB18030 (the euro
// sign as A2 E3).
class GbkBookCodec : public QTextCodec
{
public:
    // The one instance; Qt's codec registry owns it.
    static QTextCodec *instance();

    QByteArray name() const override;
    int mibEnum() const override;

    // The ways a GBK book may hold `text`: as GB18030 writes it, and, when it holds a euro
    // sign, as Windows' GBK writes it. Empty when the text cannot be encoded.
    static QList<QByteArray> spellings(const QString &text);

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length,
                                  ConverterState *state) const override;

private:
    GbkBookCodec();

    QTextCodec *m_gb18030;
};
