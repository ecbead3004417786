// The frame table: one entry per loaded frame, filled by the summary pass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "capture/frame.h"
#include "config/settings.h"
#include "decode/stringpool.h"

namespace kestle {

// One loaded frame. Frame bytes are never kept: RecordPos locates the
// record in the file so that the frame can be read again.
struct FrameTabRec {
  // File offset of the frame's record: 48 bits locate a record in a file of
  // 256 TiB. The flags share its word.
  uint64_t RecordPos : 48 = 0;
  uint64_t Visible : 1 = 1;
  uint64_t Tagged : 1 = 0;
  uint64_t Cast : 2 = 0;       // 0 unicast, 1 broadcast, 2 multicast destination
  uint64_t BigEndian : 1 = 0;  // the frame's writer was big-endian (see FrameHeaderRec)
  // The arrival time, with FrameTimes (which reads them): kept apart, or
  // the microseconds it differs from its base plus RelTime (two's
  // complement).
  uint64_t TimeApart : 1 = 0;
  uint64_t TimeDiff : 10 = 0;
  double RelTime = 0;       // seconds since the first frame
  uint32_t TrueLen = 0;     // length on the wire
  uint32_t SrcNode = 0;     // NodeStatTable index of the sender; 0 = none
  uint32_t DstNode = 0;     // NodeStatTable index of the receiver; 0 = none
  uint32_t Protocol = 0;    // ProtocolPathTable index of the frame's stack
  uint32_t TcpSession = 0;  // TCP session number; 0 = none
  StrRef Description;       // in CaptureSession::Descriptions
  uint16_t CapLen = 0;      // captured bytes kept, at most kMaxFrameLength
  uint16_t SrcPort = 0;
  uint16_t DstPort = 0;
  uint16_t LinkType = 1;  // the capture's link type of the frame (1: Ethernet)
};
// A million-frame capture keeps a million of these.
static_assert(sizeof(FrameTabRec) <= 48, "FrameTabRec stays compact");
static_assert(kMaxFrameLength <= UINT16_MAX, "CapLen holds every frame length kept");

// A frame's arrival: whole seconds since 1970-01-01 local time, and the
// microseconds within that second.
struct FrameArrival {
  uint32_t Seconds = 0;
  uint32_t Micro = 0;
  bool operator==(const FrameArrival&) const = default;
};

// The arrival times of the frame table's entries. An entry keeps its time
// since the first frame (RelTime); its arrival is that time, in whole
// microseconds, counted from a base, plus the few microseconds the entry
// holds (the rounding between the file's clock and microseconds). A base
// serves the frames from its first on, until the two times part by more
// than half a millisecond (a clock set, a change of the zone's offset, a
// file's frames out of order): the next base starts there. An arrival that
// counts no microseconds below a second, or comes out of order, is kept
// whole, apart. Exact: Get gives back what Set was given.
class FrameTimes {
 public:
  // Records the arrival of `frame`, whose entry `r` already holds its
  // RelTime (which must not change afterwards).
  void Set(uint32_t frame, FrameTabRec& r, uint32_t seconds, uint32_t micro);
  // The arrival of `frame`, whose entry is `r`; 0 for an entry never set.
  FrameArrival Get(uint32_t frame, const FrameTabRec& r) const;
  void Clear();

 private:
  struct Base {
    uint32_t First = 0;  // the first frame it serves
    int64_t Micros = 0;  // arrival less RelTime, in microseconds
  };
  struct Apart {
    uint32_t Frame = 0;
    FrameArrival Time;
  };
  const Base* BaseOf(uint32_t frame) const;

  std::vector<Base> bases_;    // by First
  std::vector<Apart> apart_;   // by Frame
  uint32_t last_ = 0;          // the latest frame set
};

// The grid's rows: entry r (from 1) is the number of the frame row r shows;
// entry 0 is unused. Until rows are reordered or left out, row r shows frame
// r and nothing is stored, so that a capture just loaded keeps no order
// table; the first write stores every entry.
class FrameOrderTable {
 public:
  // An entry that reads as its frame number and stores on assignment.
  class Entry {
   public:
    Entry(FrameOrderTable& t, size_t row) : t_(t), row_(row) {}
    operator uint32_t() const { return t_.At(row_); }  // NOLINT: reads as the number
    Entry& operator=(uint32_t frame) {
      t_.data()[row_] = frame;
      return *this;
    }
    Entry& operator=(const Entry& e) { return *this = static_cast<uint32_t>(e); }

   private:
    FrameOrderTable& t_;
    size_t row_;
  };

  FrameOrderTable() = default;
  FrameOrderTable& operator=(std::initializer_list<uint32_t> rows) {
    stored_ = rows;
    identity_ = false;
    return *this;
  }

  // Entries 0..frames, row r showing frame r; nothing stored.
  void SetIdentity(uint32_t frames) {
    stored_.clear();
    stored_.shrink_to_fit();
    count_ = frames;
    identity_ = true;
  }
  // Whether the entries are stored (not row r = frame r).
  bool Stored() const { return !identity_; }
  size_t size() const { return identity_ ? size_t{count_} + 1 : stored_.size(); }
  bool empty() const { return size() == 0; }
  uint32_t At(size_t row) const { return identity_ ? static_cast<uint32_t>(row) : stored_[row]; }
  uint32_t operator[](size_t row) const { return At(row); }
  Entry operator[](size_t row) { return Entry(*this, row); }
  // The stored entries, to be written.
  uint32_t* data() {
    Store();
    return stored_.data();
  }
  uint32_t* begin() { return data(); }
  uint32_t* end() { return data() + stored_.size(); }
  void resize(size_t n, uint32_t frame = 0) {
    if (identity_ && n >= 1 && n <= size()) {
      count_ = static_cast<uint32_t>(n - 1);
      return;
    }
    Store();
    stored_.resize(n, frame);
  }
  void reserve(size_t n) {
    if (!identity_) stored_.reserve(n);
  }
  void push_back(uint32_t frame) {
    if (identity_ && frame == count_ + 1) {
      ++count_;
      return;
    }
    Store();
    stored_.push_back(frame);
  }

 private:
  void Store() {
    if (!identity_) return;
    stored_.resize(size_t{count_} + 1);
    for (uint32_t r = 0; r <= count_; ++r) stored_[r] = r;
    identity_ = false;
  }

  std::vector<uint32_t> stored_;
  uint32_t count_ = 0;     // frames, while identity_
  bool identity_ = false;  // row r shows frame r
};

// The number the user knows frame `frame` (1-based in the frame table) by:
// counted from the FirstFrame setting, as the No. column, the tree's first
// line, Find, Goto, Save As and Print show it. Never below 0, whatever the
// setting holds.
inline int64_t ShownFrameNumber(const Settings& set, uint32_t frame) {
  return std::max<int64_t>(0, int64_t{set.FirstFrame} + frame - 1);
}

}  // namespace kestle
