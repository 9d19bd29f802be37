#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Loop ADC code (0..1023) to the resistance text in kOhm that the loop-threshold page shows:
// "обрыв" for 0 (open loop), "0,47" for 1023 and above, otherwise two decimals at most,
// written with the decimal separator of the default locale.
QString AdcToText(int32_t code);

// The resistance text back to the ADC code: "0,47" gives 1023, any text containing "обрыв"
// gives 0, the empty text counts as 0 kOhm. The decimal separator may be '.' or ',' whatever
// the locale (a file or a paste from another machine). Nothing for a text that is no number or
// gives no code.
std::optional<int32_t> ParseAdcText(const QString& text);
// ParseAdcText, with 0 for a text that gives no code (what the page's sliders show for it).
int32_t TextToAdc(const QString& text);

// The code a threshold text is written to the panel as, always within 0..1023: that of
// ParseAdcText for "0,47", "обрыв" and a resistance from the smallest one the page shows as a
// number (that of code 1022, "1,17", taken as 1023 where its two decimals give a code past the
// end) upward. Nothing for a text that is no number, for a negative or infinite resistance,
// which would go out as a code of another meaning ("-1" and "inf" as an open loop), and for a
// resistance below the scale ("0", "1", the empty text), whose code is no 10-bit code; `why`
// then says so for the log pane.
std::optional<int32_t> ThresholdCode(const QString& text, QString& why);

// Seconds as days, hours, minutes and seconds, starting at the first non-zero unit, each
// number followed by its unit between blanks: 3600 gives "1 ч 0 мин 0 сек ".
QString DurationText(uint32_t seconds);

// A network number as the module takes it: four hexadecimal digits, given back in upper case
// ("00a1" gives "00A1"). False for any other text (other lengths, signs, letters beyond F,
// digits of other scripts).
bool NetworkNumberText(const QString& text, QString& number);

// A zone's event code as the panel takes it: three hexadecimal digits, given back in upper
// case ("9a7" gives "9A7"). False for any other text.
bool EventCodeText(const QString& text, QString& code);

// A value as a log line quotes it: between « and », cut short after 20 characters.
QString QuotedValue(const QString& value);
