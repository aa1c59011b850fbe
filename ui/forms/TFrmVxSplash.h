#pragma once

#include "TFrmSplash.h"

// The product's start-up window. There is at most one at a time; Current() refers to it while
// it lives and is empty once it has closed.
class TFrmVxSplash : public TFrmSplash
{
    Q_OBJECT

public:
    explicit TFrmVxSplash(QWidget *parent = nullptr);
    ~TFrmVxSplash() override;

    static TFrmVxSplash *Current();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static QPixmap ProductPicture();
};
