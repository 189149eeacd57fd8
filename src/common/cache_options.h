// The switch board of every cache the library keeps. Each cache only makes
// the library faster: with any of them off, every status, every value read
// and every byte of every file is the same, the library only slower; only
// write-back also changes when records reach the file (see below). The
// runtime owns the one instance and hands it to each subsystem; all are on
// by default.
#pragma once

namespace qv {

struct CacheOptions {
  // The unit table keeps the records of a direct-access file in memory and
  // reads ahead in large transfers (files that cannot tell their identity
  // never get one).
  bool record_cache = true;
  // The interpreter keeps the program records it decoded.
  bool program_cache = true;
  // The store answers find_entry from an index of each region's chain.
  bool name_index = true;
  // The store keeps, by name, the slots find_entry found, for as long as
  // its clock says they still stand.
  bool remembered_answers = true;
  // The interpreter runs assignments and conditions by executable steps.
  bool steps = true;
  // A host's read or numeric set of a plain name found before takes the
  // entry straight from its page.
  bool host_plain_names = true;
  // Changed store records stay in memory until a mode-1 detach (or until
  // kPendingBytes of them are held); off, a store holds one changed record
  // and writes it out as soon as another record changes, as a one-record
  // write buffer does. The file after a mode-1 detach is the same; what
  // differs is what a mode-3 detach leaves (without write-back, the records
  // written before it stay) and which call reports a failing disk (without
  // write-back, the write that switched records).
  bool write_back = true;

  static CacheOptions all_off() {
    return CacheOptions{false, false, false, false, false, false, false};
  }
  friend bool operator==(const CacheOptions&, const CacheOptions&) = default;
};

}  // namespace qv
