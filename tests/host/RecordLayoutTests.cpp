// The records shared with the host, against the host's published x64
// layouts: each field, set to all one bits through the record, must cover
// exactly the bytes the host reads it from, and nothing else. This also
// catches a field that shrinks and leaves padding behind, which keeps every
// offset and size the compile-time checks look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "host/NppRecords.h"

namespace {

struct FieldCase {
  const char* what;
  size_t offset;
  size_t size;
  // The bytes of a zeroed record whose field is set to all one bits.
  std::function<std::vector<unsigned char>()> bytesWithFieldSet;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.what; }

template <typename R>
FieldCase Field(const char* what, size_t offset, size_t size, std::function<void(R&)> set) {
  return {what, offset, size, [set] {
            R record;
            std::memset(static_cast<void*>(&record), 0, sizeof record);
            set(record);
            std::vector<unsigned char> bytes(sizeof record);
            std::memcpy(bytes.data(), &record, sizeof record);
            return bytes;
          }};
}

template <typename T>
void Ones(T& field) {
  std::memset(static_cast<void*>(&field), 0xFF, sizeof field);
}

// The host's tables, written out rather than taken from the compiler, so
// that a field moved, resized or reordered in the records shows here.
const FieldCase kFields[] = {
    Field<TNppData>("NppData_NppHandle", 0, 8, [](TNppData& r) { Ones(r.NppHandle); }),
    Field<TNppData>("NppData_ScintillaMainHandle", 8, 8, [](TNppData& r) { Ones(r.ScintillaMainHandle); }),
    Field<TNppData>("NppData_ScintillaSecondHandle", 16, 8, [](TNppData& r) { Ones(r.ScintillaSecondHandle); }),
    Field<TShortcutKey>("ShortcutKey_IsCtrl", 0, 1, [](TShortcutKey& r) { Ones(r.IsCtrl); }),
    Field<TShortcutKey>("ShortcutKey_IsAlt", 1, 1, [](TShortcutKey& r) { Ones(r.IsAlt); }),
    Field<TShortcutKey>("ShortcutKey_IsShift", 2, 1, [](TShortcutKey& r) { Ones(r.IsShift); }),
    Field<TShortcutKey>("ShortcutKey_Key", 3, 1, [](TShortcutKey& r) { r.Key = 0xFF; }),
    Field<_TFuncItem>("FuncItem_ItemName", 0, 128, [](_TFuncItem& r) { std::fill_n(r.ItemName, 64, u'\xFFFF'); }),
    Field<_TFuncItem>("FuncItem_Func", 128, 8, [](_TFuncItem& r) { Ones(r.Func); }),
    Field<_TFuncItem>("FuncItem_CmdID", 136, 4, [](_TFuncItem& r) { r.CmdID = -1; }),
    Field<_TFuncItem>("FuncItem_Checked", 140, 4, [](_TFuncItem& r) { r.Checked = -1; }),
    Field<_TFuncItem>("FuncItem_ShortcutKey", 144, 8, [](_TFuncItem& r) { Ones(r.ShortcutKey); }),
    Field<TSciNotification>("Sci_hwndFrom", 0, 8, [](TSciNotification& r) { Ones(r.nmhdr.hwndFrom); }),
    Field<TSciNotification>("Sci_idFrom", 8, 8, [](TSciNotification& r) { r.nmhdr.idFrom = ~uint64_t{0}; }),
    Field<TSciNotification>("Sci_code", 16, 4, [](TSciNotification& r) { r.nmhdr.code = ~uint32_t{0}; }),
    Field<TSciNotification>("Sci_position", 24, 8, [](TSciNotification& r) { r.position = -1; }),
    Field<TSciNotification>("Sci_modifiers", 36, 4, [](TSciNotification& r) { r.modifiers = -1; }),
    Field<TSciNotification>("Sci_margin", 112, 4, [](TSciNotification& r) { r.margin = -1; }),
    Field<TSciNotification>("Sci_x", 120, 4, [](TSciNotification& r) { r.x = -1; }),
    Field<TSciNotification>("Sci_y", 124, 4, [](TSciNotification& r) { r.y = -1; }),
    Field<TSciNotification>("Sci_characterSource", 152, 4, [](TSciNotification& r) { r.characterSource = -1; }),
    Field<TToolbarData>("Toolbar_ClientHandle", 0, 8, [](TToolbarData& r) { Ones(r.ClientHandle); }),
    Field<TToolbarData>("Toolbar_Title", 8, 8, [](TToolbarData& r) { Ones(r.Title); }),
    Field<TToolbarData>("Toolbar_DlgId", 16, 4, [](TToolbarData& r) { r.DlgId = -1; }),
    Field<TToolbarData>("Toolbar_Mask", 20, 4, [](TToolbarData& r) { r.Mask = ~uint32_t{0}; }),
    Field<TToolbarData>("Toolbar_IconTab", 24, 8, [](TToolbarData& r) { Ones(r.IconTab); }),
    Field<TToolbarData>("Toolbar_AdditionalInfo", 32, 8, [](TToolbarData& r) { Ones(r.AdditionalInfo); }),
    Field<TToolbarData>("Toolbar_FloatRect", 40, 16, [](TToolbarData& r) { r.FloatRect = {-1, -1, -1, -1}; }),
    Field<TToolbarData>("Toolbar_FloatRect_Left", 40, 4, [](TToolbarData& r) { r.FloatRect.Left = -1; }),
    Field<TToolbarData>("Toolbar_FloatRect_Bottom", 52, 4, [](TToolbarData& r) { r.FloatRect.Bottom = -1; }),
    Field<TToolbarData>("Toolbar_PrevContainer", 56, 4, [](TToolbarData& r) { r.PrevContainer = ~uint32_t{0}; }),
    Field<TToolbarData>("Toolbar_ModuleName", 64, 8, [](TToolbarData& r) { Ones(r.ModuleName); }),
};

class RecordLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RecordLayout, FieldCoversExactlyItsBytes) {
  const FieldCase& c = GetParam();
  const std::vector<unsigned char> bytes = c.bytesWithFieldSet();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool inField = i >= c.offset && i < c.offset + c.size;
    EXPECT_EQ(bytes[i], inField ? 0xFF : 0x00) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, RecordLayout, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
