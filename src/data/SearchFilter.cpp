#include "data/SearchFilter.h"

namespace data {

SearchFilter& currentSearchFilter()
{
    static SearchFilter filter;
    return filter;
}

} // namespace data
