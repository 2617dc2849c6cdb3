// The pupil's measurements as the pupil screen shows and stores them: one
// row a box of the Sizes tab.
#pragma once

#include "people/frm_Pupil.h"

namespace people::pupilsizes {

// Decides how a measurement is declared and compared when it is saved: Number is declared as
// Single, and Text is compared through StrComp where the other two use a plain equals sign.
enum class SizeKind { Date, Number, Text };

// Ties one box to one column. A row's place in SizeRows is the index of its box, so moving a row
// moves the measurement to another box.
struct SizeRow {
    const char* label;
    // Also the key of the value in a shown row and, after a prefix, the name of its query
    // parameter: Pupil_Height is sent as S_Pupil_Height.
    const char* column;
    // Follows the stored column, not the look of the value: Shoe is Text although Head is Number.
    SizeKind kind;
};

// TextArr(0) .. TextArr(25): label, column of Pupil_Sizes, how it is stored.
inline constexpr SizeRow SizeRows[frm_Pupil::SizeBoxes] = {
    {"Date Measured :", "Pupil_Measure_Date", SizeKind::Date},
    {"Notes :", "Pupil_Dress_Notes", SizeKind::Text},
    {"Height :", "Pupil_Height", SizeKind::Number},
    {"Bust :", "Pupil_Bust", SizeKind::Number},
    {"Waist :", "Pupil_Waist", SizeKind::Number},
    {"Hips :", "Pupil_Hip", SizeKind::Number},
    {"Shoe :", "Pupil_Shoe", SizeKind::Text},
    {"Head :", "Pupil_Head", SizeKind::Number},
    {"Neck :", "Pupil_Neck", SizeKind::Number},
    {"Wrist :", "Pupil_Wrist", SizeKind::Number},
    {"Ankle :", "Pupil_Ankle", SizeKind::Number},
    {"Girth :", "Pupil_Girth", SizeKind::Number},
    {"Shoulder/Waist :", "Pupil_Shoulder_Waist", SizeKind::Number},
    {"Shoulder/Knee :", "Pupil_Shoulder_Knee", SizeKind::Number},
    {"Shoulder/Ankle :", "Pupil_Shoulder_Ankle", SizeKind::Number},
    {"Shoulder/Wrist :", "Pupil_Shoulder_Wrist", SizeKind::Number},
    {"Waist/Knee :", "Pupil_Waist_Knee", SizeKind::Number},
    {"Soft shoe :", "Pupil_SoftShoe", SizeKind::Text},
    {"Hard Shoe :", "Pupil_HardShoe", SizeKind::Text},
    {"Leotard :", "Pupil_Leotard", SizeKind::Text},
    {"Dress 1 :", "Pupil_Dress1", SizeKind::Text},
    {"Dress 2 :", "Pupil_Dress2", SizeKind::Text},
    {"Dress 3 :", "Pupil_Dress3", SizeKind::Text},
    {"Dress 4 :", "Pupil_Dress4", SizeKind::Text},
    {"Dress 5 :", "Pupil_Dress5", SizeKind::Text},
    {"Dress 6 :", "Pupil_Dress6", SizeKind::Text},
};

} // namespace people::pupilsizes
