#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/QuickViews.h"

namespace varnel::app {

// The Qt Quick views, loaded from their library when first used: from beside the program (a build tree),
// else from where the install puts it. Where it cannot be loaded, every use does nothing and the first one
// says why through `log`.
class QuickViewsLoader final : public ui::QuickViews {
  public:
    QuickViewsLoader(ui::EngineBridge& bridge, ui::PanelHooks hooks,
                     std::function<void(const std::string&)> log);
    ~QuickViewsLoader() override;

    void toggle(std::optional<QRectF> iconFrame) override;
    void open(std::optional<QRectF> iconFrame) override;
    void openAsWindow() override;
    void showWelcomeBack(std::optional<QRectF> iconFrame) override;
    void showLearnWindow() override;
    void closeLearnWindow() override;
    void announceLearningDone() override;
    void showSettings() override;
    QStringList renderSnapshots(const QString& folder) override;

  private:
    ui::QuickViews* views();

    ui::EngineBridge& bridge_;
    ui::PanelHooks hooks_;
    std::function<void(const std::string&)> log_;
    std::unique_ptr<ui::QuickViews> views_;
    bool tried_ = false;
};

} // namespace varnel::app
