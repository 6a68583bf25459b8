// The figures of an index that idx gives beside its definition: the files
// it holds, as its last job left them (from the figure file the engine
// keeps in the index's folder), and the room its folder's files take on
// disk. Read afresh on each call; no state.
#ifndef IDX_INDEX_FIGURES_H_
#define IDX_INDEX_FIGURES_H_

#include <cstdint>
#include <string>

#include "idxlib/cidxdef.h"

namespace idx {

struct IndexFigures {
  bool files_known = false;  // false: no figure file (no job of this build
                             // has run on the index yet)
  uint64_t files = 0;
  uint64_t bytes = 0;        // on disk, of the files in the index's folder
};

IndexFigures ReadIndexFigures(const CIDXDEF& definition);

// The figure `name` of the figure file in `folder` into *value; false when
// the file or the figure is missing or not a number.
bool ReadFigure(const std::string& folder, const std::string& name, uint64_t* value);

// "812 bytes", "4.2 KiB", "13.0 MiB", "1.4 GiB".
std::string SizeText(uint64_t bytes);

}  // namespace idx

#endif  // IDX_INDEX_FIGURES_H_
