#pragma once

#include "ChainList.h"
#include "ChainOptions.h"

#include <vector>

// Where the chain will write, checked before the first pharmacy starts; each refusal throws
// std::invalid_argument with the message (status 2), and nothing has been written:
// - a pharmacy folder DIR/NAME, its DIR/NAME/reports or one of its import files that is a
//   symbolic link: the chain writes only beneath DIR and follows no link out of it;
// - two pharmacies whose folders are one folder (a bind mount, a folder system that ignores
//   letter case);
// - a --report that is not a file (a folder, a device, a pipe), whose folder is missing or
//   cannot be written, or that is a file or folder of the chain itself (the list, the lock, a
//   pharmacy's folder, reports folder or import file), compared by device and inode, else by
//   the path with its links resolved.
void RefuseUnsafeChainPlaces(const TChainOptions& options, const std::vector<TChainPharmacy>& pharmacies);
