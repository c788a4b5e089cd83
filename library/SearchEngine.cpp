// The search engines of the four record kinds, compiled once here.

#include "library/SearchEngine.h"

namespace Tool::Search {

template class Engine_c<LibrarianPadItem_c, LibrarianPadCriteria_c>;
template class Engine_c<LibrarianLoopItem_c, LibrarianLoopCriteria_c>;
template class Engine_c<LibrarianKitItem_c, LibrarianKitCriteria_c>;
template class Engine_c<LibrarianMidiItem_c, LibrarianMidiCriteria_c>;

} // namespace Tool::Search
