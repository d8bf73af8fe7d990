/*
 * Turns a failure code into a German message. GetExceptionText searches a fixed table from the
 * front and, for a code without an entry, puts the number into a general sentence.
 */
#include "common/ucExceptionsText.h"

#include <array>
#include <string_view>

#include "platform/format.h"

namespace jov::common {
namespace {

// Line breaks in these texts are line feed then carriage return, in that order.
#define JOV_BREAK "\n\r"

struct CodeText {
    std::int32_t code;
    // Refers to a string literal, which lives as long as the program, so nothing is owned or
    // freed.
    std::string_view text;
};

// Shared by codes 3 and 21, so a stopped worker and a cancelled save dialog read the same.
constexpr std::string_view kCancelledByUser = "Abbruch durch Anwender";

// The array takes its size from the entries, so a new line needs no count changed. Give each code
// one entry, as the first match wins. Codes 0, 106 and 1000 have none and get the default text.
constexpr std::array kCodeTexts{
    CodeText{2, "Kann seriellen Port nicht öffnen !"},
    CodeText{3, kCancelledByUser},
    CodeText{4, "Unbekannter Befehl"},
    CodeText{5, "Fehler beim Lesen/Schreiben des seriellen Ports !"},
    CodeText{6, "Keine Module vorhanden !"},
    CodeText{7, "Record ist aktiv !" JOV_BREAK "Bitte zuerst den Record beenden."},
    CodeText{8, "Während des Auslesens wurde ein Record gestartet." JOV_BREAK
                "Die gelesenen Daten sind u.U. nicht gültig !"},
    CodeText{9, "Der JOV ist nicht initialisiert !"},
    CodeText{10, "Der JOV kennt die angeforderte Funktion nicht !"},
    CodeText{11, "Das Basismodul des JOVs ist nicht verfügbar !"},
    CodeText{12, "Der JOV konnte noch nicht antworten !"},
    CodeText{13, "Der JOV erhielt falsche Parameter !"},
    CodeText{14, "Der JOV meldet eine unbekannte Exception !"},
    CodeText{15, "Der JOV meldet eine Exception !"},
    CodeText{20, "Keine Records vorhanden !"},
    CodeText{21, kCancelledByUser},
    CodeText{22, "Der JOV befindet sich im Konfigurations-Modus." JOV_BREAK
                 "Bitte schalten Sie den JOV aus und wieder ein."},
    CodeText{30, "Unbekannte Modulversion !" JOV_BREAK
                 "Bitte installieren Sie die aktuelle JOV-Software."},
    CodeText{31, "Falsches Password !" JOV_BREAK "Bitte versuchen Sie es erneut."},
    CodeText{32, "Ein Gerät einer anderen Produktlinie kann nicht erkannt werden !"},
    CodeText{41, "Fehler beim Formatieren !"},
    CodeText{42, "Der angeschlossene JOV besitzt eine andere Serienummer !" JOV_BREAK
                 "Bitte lesen Sie den JOV neu ein !"},
    CodeText{43, "Der angeschlossene JOV besitzt eine andere Struktur !" JOV_BREAK
                 "Bitte lesen Sie den JOV neu ein !"},
    // A damaged or cut-off data file: reported instead of a silent partial load.
    CodeText{1001, "Die Datei ist beschädigt oder unvollständig !"},
};

// Code 106 gives "Es ist die Exception 106 aufgetreten !", followed by the line break.
constexpr std::string_view kDefaultFormat = "Es ist die Exception %d aufgetreten !" JOV_BREAK;

#undef JOV_BREAK

}  // namespace

std::string GetExceptionText(std::int32_t code) {
    for (const auto& entry : kCodeTexts) {
        // Returns a copy that the caller owns and may extend.
        if (entry.code == code) return std::string(entry.text);
    }
    return platform::Format(kDefaultFormat, {std::int64_t{code}});
}

}  // namespace jov::common
