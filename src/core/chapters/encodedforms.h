// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

class QTextCodec;

// Characters as a book's encoding writes them, so that lines can be judged by their bytes
// before they are decoded: a set of byte sequences, with what it takes to fill it.
class EncodedForms
{
public:
    // How an encoding lays out its lines: UTF-8, UTF-16 of either byte order, or another
    // encoding in which '\n' is the byte 0x0A and never part of a character (GBK, GB18030, Big5).
    enum class Layout { Utf8, Utf16LE, Utf16BE, Bytes };
    static Layout layoutOf(QTextCodec *codec);
    // GBK, GB18030 and Big5: a byte from 0x81 on starts a character of two bytes (four in
    // GB18030 when a digit follows it).
    static bool isDoubleByte(const QByteArray &codecName);

    // The characters of a text, a surrogate pair as one.
    static QStringList characters(const QString &text);
    // Every byte sequence of the codec that decodes to the character `c` (one UTF-16 unit or a
    // surrogate pair); empty when the codec cannot write it. Big5 has two codes for a few
    // characters (十 and 卅 among them): both are given.
    static QList<QByteArray> characterForms(QTextCodec *codec, const QString &c);
    // The byte sequences a string can be written as; empty when there are too many to search
    // for, and then `writable` says whether it can be written at all.
    static QList<QByteArray> stringForms(QTextCodec *codec, const QString &text, bool *writable);

    // The byte sequences to search for where a line must hold one of `strings`: each string's
    // forms, or where it has too many, the forms of one of its characters. A string the codec
    // cannot write is left out (no line holds it). `usable` is false when the strings give no
    // bytes to search for (one of them stands for undecodable bytes): every line must be tried.
    static std::vector<QByteArray> needleForms(QTextCodec *codec, const QStringList &strings,
                                               bool *usable);
    // The set of every form of each of these characters.
    static EncodedForms ofCharacters(QTextCodec *codec, const QString &characters);
    // White space beyond ASCII (every character QString::trimmed takes) as the codec writes it.
    static EncodedForms wideSpaces(QTextCodec *codec);

    EncodedForms();
    void add(const QByteArray &bytes);
    // The length of the sequence of the set at p, or 0.
    int at(const uchar *p, const uchar *end) const
    {
        if (p >= end)
            return 0;
        const uchar first = *p;
        if (m_single[first])
            return 1;
        if (end - p < 2)
            return 0;
        const unsigned pair = unsigned(first) << 8 | p[1];
        if ((m_pairs[pair / 64] >> (pair % 64) & 1) == 0)
            return 0;
        return longerAt(p, end);
    }
    bool isEmpty() const { return m_empty; }

    // Past the white space at p: ASCII's, and that of `wide`.
    static const uchar *skipSpace(const uchar *p, const uchar *end, const EncodedForms &wide)
    {
        while (p < end) {
            const uchar b = *p;
            if (b == ' ' || (b >= '\t' && b <= '\r')) {
                ++p;
                continue;
            }
            if (b < 0x80)
                break;
            const int n = wide.at(p, end);
            if (n == 0)
                break;
            p += n;
        }
        return p;
    }

private:
    int longerAt(const uchar *p, const uchar *end) const;

    // Most lines start with a character of none of the set, which the first two bytes tell at
    // once: a bit for each pair of first bytes, and only the sequences that start with that
    // byte compared.
    std::array<bool, 256> m_single{};
    std::vector<quint64> m_pairs;
    std::array<std::vector<QByteArray>, 256> m_groups;
    bool m_empty = true;
};
