#pragma once

// While one lives, the rows of data sets worked out on this thread are worked out to be shown,
// as a view painting them asks for them (CClientDataSet::CalculateRow): a read that meets a
// server that is away leaves their calculated fields empty instead of raising. For rows put
// back in a clean-up, such as the rows kept after a reading that failed.
class CShowingRows
{
public:
    CShowingRows();
    ~CShowingRows();
    CShowingRows(const CShowingRows &) = delete;
    CShowingRows &operator=(const CShowingRows &) = delete;

private:
    bool m_outer;
};
