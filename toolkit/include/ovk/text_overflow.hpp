#pragma once
// How a program is asked to report the texts it draws past the boxes their layout gave them, and how each
// report starts: the toolkit writes them and tests read them through these alone, so that a report that
// stopped being asked for or being recognised would fail the test that relies on it instead of leaving it
// with nothing to find.
namespace ovk {

// Set and not empty, the report is on.
inline constexpr char kTextOverflowVariable[] = "OVK_REPORT_TEXT_OVERFLOW";
// Each report is one line on standard error: this, then `"<text>" box x,y wxh ink x,y wxh`.
inline constexpr char kTextOverflowPrefix[] = "[ovk] text overflow: ";

}  // namespace ovk
