#pragma once
// Node keys, data types and the small helpers around them.
//
// A key is four ASCII characters in one 32-bit value, the first character in
// the most significant byte ('KATL' = 0x4B41544C). Keys whose first character
// has bit 0x20 clear (upper case) are list keys. A numbered key is a letter
// followed by three base-36 digits, the first only 0-9 (numbers 0..12959).

#include <cstdint>
#include <string>
#include <string_view>

using TTavKey = uint32_t;

constexpr TTavKey MakeKey(const char (&s)[5])
{
    return (TTavKey(uint8_t(s[0])) << 24) | (TTavKey(uint8_t(s[1])) << 16) |
           (TTavKey(uint8_t(s[2])) << 8) | TTavKey(uint8_t(s[3]));
}

// The four characters of a key ("KATL").
std::string KeyToString(TTavKey key);

enum TDataType : uint8_t {
    dtUnknown = 0,
    dtList = 1,
    dtString = 2,
    dtByte = 3,
    dtWord = 4,
    dtLong = 5,
    dtRichText = 6,
    dtData = 7,
    dtFileName = 8,
    dtFont = 9,
    dtPicture = 10,
    dtArray = 11,
    dtText = 12,
    dtOleObject = 13,
};

constexpr int NumberedKeyCount = 12960;

inline bool IsListKey(TTavKey key)
{
    return ((key >> 24) & 0x20) == 0;
}

TTavKey MAKETYPE_NO(char letter, int number);
int GET_TYPE_NO(TTavKey key);
int ChVal(uint8_t c);
bool TYPE_IS_NUMBERED(TTavKey key, char letter);
// Numbered with any letter.
bool TYPE_IS_ANY_NUMBERED(TTavKey key);
bool TYPE_IS_FRAGE(TTavKey key);
inline char KeyLetter(TTavKey key)
{
    return char(key >> 24);
}
TDataType DATATYPE_OF_TYPE(TTavKey key);
int DATASIZE_OF_TYPE(TTavKey key);
// The picture letter of a rich-text key ('f' for frag), or 0.
char PictureTagFromObjectKey(TTavKey key);
// The embedded-object letter of a picture letter ('g' for 'f'), or 0.
char OleObjectForPictureTag(char tag);

// Notification codes sent through TTavFile::Notify.
enum TTavNotify : int {
    tnChanging = 0,
    tnChanged = 1,
    tnMoving = 2,
    tnMoved = 3,
    tnDeleting = 4,
    tnInserted = 5,
    tnAddingChild = 6,
    tnLostChild = 7,
    tnBusy = 4096,
    tnIdle = 4097,
};

// Keys used by the program.
namespace Keys {
constexpr TTavKey KATL = MakeKey("KATL");
constexpr TTavKey ARBL = MakeKey("ARBL");
constexpr TTavKey SITL = MakeKey("SITL");
constexpr TTavKey titl = MakeKey("titl");
constexpr TTavKey kmnt = MakeKey("kmnt");
constexpr TTavKey cprt = MakeKey("cprt");
constexpr TTavKey stdf = MakeKey("stdf");
constexpr TTavKey slay = MakeKey("slay");
constexpr TTavKey kdrk = MakeKey("kdrk");
constexpr TTavKey bera = MakeKey("bera");
constexpr TTavKey berz = MakeKey("berz");
constexpr TTavKey grad = MakeKey("grad");
constexpr TTavKey berx = MakeKey("berx");
constexpr TTavKey revs = MakeKey("revs");
constexpr TTavKey ddat = MakeKey("ddat");
constexpr TTavKey pasa = MakeKey("pasa");
constexpr TTavKey pasb = MakeKey("pasb");
constexpr TTavKey pasc = MakeKey("pasc");
constexpr TTavKey frag = MakeKey("frag");
constexpr TTavKey antw = MakeKey("antw");
constexpr TTavKey kopf = MakeKey("kopf");
constexpr TTavKey fuss = MakeKey("fuss");
constexpr TTavKey frgx = MakeKey("frgx");
constexpr TTavKey antx = MakeKey("antx");
constexpr TTavKey eblg = MakeKey("eblg");
constexpr TTavKey mcls = MakeKey("mcls");
constexpr TTavKey mwav = MakeKey("mwav");
constexpr TTavKey mavi = MakeKey("mavi");
constexpr TTavKey katr = MakeKey("katr");
constexpr TTavKey nsys = MakeKey("nsys");
constexpr TTavKey spez = MakeKey("spez");
constexpr TTavKey sasw = MakeKey("sasw");
constexpr TTavKey refn = MakeKey("refn");
constexpr TTavKey refe = MakeKey("refe");
constexpr TTavKey kprf = MakeKey("kprf");
} // namespace Keys

// The CRC-based hash of password texts (8-bit text).
uint32_t StringCrc(std::string_view text);
// The standard CRC-32 (reflected polynomial EDB88320) table entry.
uint32_t Crc32TableEntry(uint8_t index);

// Keys and sizes in record headers are little-endian 32-bit values.
inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
