// Letters that no face installed on the machine draws, chosen as a test runs
// from scripts few machines have a face of: a test of how such a letter
// prints needs only that one script to have no face here.
#pragma once

#include "platform/report/report.h"
#include "platform/report/textlayouts.h"

#include <QString>

#include <algorithm>
#include <initializer_list>

// Three letters of one script that Qt sets without shaping (so that the
// engine's own PDF writer prints them, as the face's empty boxes) and that no
// face draws in the report's default font; empty where every script listed
// has a face here.
inline QString lettersNoFaceDraws() {
    const QFont font = report::qfont(report::FontSpec());
    for (const QString& letters : {QStringLiteral("\u738b\u5c0f\u660e"),  // Han
                                   QStringLiteral("\ua000\ua001\ua002"),  // Yi
                                   QStringLiteral("\ua500\ua501\ua502"),  // Vai
                                   QStringLiteral("\u13a0\u13a1\u13a2"),  // Cherokee
                                   QStringLiteral("\u1401\u1402\u1403")}) // Canadian syllabics
        if (std::none_of(letters.begin(), letters.end(),
                         [&](QChar c) { return report::drawsLetter(font, c.unicode()); }))
            return letters;
    return {};
}

// A letter of a script Qt shapes that no face draws in the report's default
// font: Qt sets it from its font of boxes, which the engine's PDF writer
// cannot embed, so a page that prints it goes to Qt's engine. Null where
// every script listed has a face here.
inline QChar shapedLetterNoFaceDraws() {
    const QFont font = report::qfont(report::FontSpec());
    for (const char16_t c : {u'\u09e7',  // Bengali
                             u'\u0967',  // Devanagari
                             u'\u0be7',  // Tamil
                             u'\u17e1',  // Khmer
                             u'\u0d67'}) // Malayalam
        if (!report::drawsLetter(font, c))
            return QChar(c);
    return {};
}
