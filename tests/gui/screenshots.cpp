// Screenshots of the main menu, the entry page with the family and taxon pick lists over it,
// the browse page, the Print page with its check window and its export and import screens, the
// Add Label page and the reference pages with the regions window, taken from the X server's
// screen (run under Xvfb: tests/gui/screenshots.sh). Not a test: the pictures are for looking at.
//   vx_gui_screenshots <output directory> <suffix>
//   vx_gui_screenshots --grab <file>     the whole screen as it is (another program running)
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "app/velloxwin.h"
#include "print/criteria.h"
#include "screens_util.h"
#include "ui/kit/qt_services.h"
#include "ui/labels/entry_checks.h"
#include "ui/labels/velloxmain.h"
#include "ui/labels/vxfampick.h"
#include "ui/labels/vxtaxapick.h"
#include "ui/printsetup/pgprint.h"
#include "ui/printsetup/vxexport.h"
#include "ui/printsetup/vximport.h"
#include "ui/reference/pgcountries.h"
#include "ui/reference/pgfamilies.h"
#include "ui/reference/pgtaxa.h"
#include "ui/reference/reference_pages.h"
#include "ui/reference/vxregions.h"
#include "ui_pgprint.h"
#include "ui_pgtaxa.h"
#include "ui_vxexport.h"
#include "ui_vximport.h"
#include "xbase/cp1252.h"

namespace {
void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void shoot(const QString& file) {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  QApplication::primaryScreen()->grabWindow(0).save(file);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 2 && QString(argv[1]) == "--grab") {
    QApplication::primaryScreen()->grabWindow(0).save(argv[2]);
    return 0;
  }
  const QString out = argc > 1 ? argv[1] : ".";
  const QString suffix = argc > 2 ? argv[2] : "";
  QDir().mkpath(out);

  vx::app::ProgramWindow window;
  window.showMaximized();
  vx::kit::ModalScreen::setHost(window.clientArea());
  vx::kit::QtServices qt(&window);

  vx::testing::LabelFixture t("sample");
  t.add({{"famcode", "153"},
         {"genus", "Quercus"},
         {"species", "alba"},
         {"authority", "L."},
         {"det", "C. D. Jones"},
         {"detdate", "2019"},
         {"common", "white oak"},
         {"country", "United States"},
         {"state", "Ohio"},
         {"county", "Franklin"},
         {"locname", "Olentangy River"},
         {"latcoord",
          "40\xB0"
          "07'12\""},
         {"latns", "N"},
         {"longcoord",
          "83\xB0"
          "03'00\""},
         {"longew", "W"},
         {"datum", "WGS84"},
         {"geouncert", 30.0},
         {"elevstr", "250 m"},
         {"locality", "Along the Olentangy River, 2 km N of Worthington."},
         {"habitat", "Floodplain forest with Acer saccharinum and Platanus occidentalis."},
         {"pltdesc", "Tree 20 m; acorns ripening."},
         {"reprostat", "FRT"},
         {"coll_first", "A. B."},
         {"coll_last", "Smith"},
         {"collno", "1234"},
         {"datecoll", "12 Sep 2019"},
         {"sheets", 2.0},
         {"note", "Voucher for the survey."},
         {"photos", true},
         {"dna", true},
         {"proofed", "T"},
         {"set", "OHIO2019"},
         {"catalogno", "BRIT-VDB-0001234567"}});
  // A few more, for the browse page: a doubtful genus, a county to check, a deleted record.
  t.add({{"famcode", "240"},
         {"genus", "Acer"},
         {"species", "rubrum"},
         {"authority", "L."},
         {"country", "United States"},
         {"state", "Ohio"},
         {"county", ""},
         {"coll_first", "A. B."},
         {"coll_last", "Smith"},
         {"collno", "1235"},
         {"datecoll", "13 Sep 2019"},
         {"sheets", 1.0},
         {"proofed", "T"},
         {"catalogno", "OS 0098765"}});
  t.add({{"genus", "Xyzzya"},
         {"species", "alba"},
         {"country", "Mexico"},
         {"state", "Sonora"},
         {"county", "Alamos"},
         {"coll_first", "C."},
         {"coll_last", "Jones"},
         {"collno", "88a"},
         {"datecoll", "2 Mar 2020"},
         {"sheets", 3.0},
         {"locality", "Arroyo Cuchujaqui, 5 km SE of Alamos."}});
  const uint32_t gone = t.add({{"famcode", "153"},
                               {"genus", "Quercus"},
                               {"species", "rubra"},
                               {"country", "Canada"},
                               {"state", "Provincia de Buenos Aires Sur."},
                               {"coll_last", "Adams"},
                               {"collno", "7"}});
  t.labels().table().setDeleted(gone, true);
  // The taxon of the first record, with the note tags the taxon list copies.
  {
    vx::xbase::WorkArea& taxa = t.area("taxa");
    const uint32_t r = taxa.appendBlank();
    for (auto [f, v] : {std::pair{"famcode", "153"},
                        {"genus", "Quercus"},
                        {"species", "alba"},
                        {"authority", "L."},
                        {"namestat", "A"},
                        {"note",
                         "Common in upland forests. |DN| Det. by C. D. Jones 2019 |CN| "
                         "white oak; stave oak"}})
      taxa.table().set(r, f, vx::xbase::Value(std::string(v)));
  }
  t.reopen();

  // The main menu.
  vx::app::VelloxWin menu(qt.services().urls);
  QTimer::singleShot(600, [&] {
    shoot(out + "/menu" + suffix + ".png");
    menu.done(1);
  });
  menu.MainMenu(1, t.ctx.BaseDataDir, t.ctx.MnVelloxFile);

  // The main form on the entry page, the browse page, then the Print page with the headings
  // panel active.
  vx::labels::VelloxMain form(t.ctx, t.areas, qt.services());
  vx::printsetup::PgPrint* print = vx::printsetup::installPrintPage(form);
  QTimer::singleShot(600, [&] {
    shoot(out + "/entry" + suffix + ".png");
    // The two pick lists over the entry page, each opened on the first record.
    form.moveLabels(vx::labels::VelloxMain::LabelsMove::First);
    auto shootList = [&](const QString& name) {
      QTimer::singleShot(400, [&, name] {
        shoot(out + "/" + name + suffix + ".png");
        if (auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget())) list->done(0);
      });
    };
    shootList("familypick");
    vx::labels::FamilyPick::pick(t.areas, "labels", &form);
    shootList("taxapick");
    vx::labels::TaxaPick::pick(t.areas, qt.services(), "labels", "Species", &form);
    // The browse page, on the first record.
    form.showPage(1);
    form.moveLabels(vx::labels::VelloxMain::LabelsMove::First);
    QTimer::singleShot(300, [&] {
      shoot(out + "/browse" + suffix + ".png");
      form.showPage(vx::labels::page::Print);
      print->ui().edtHeader->setFocus();
      QTimer::singleShot(400, [&] {
        shoot(out + "/print" + suffix + ".png");
        // The export and import screens over the Print page, each with a file accepted (a
        // long path, to see how the button shows it) and the criteria of a collector.
        form.prtCrit.coll_last = "Smith";
        form.prtCrit.locality = "Olentangy";
        vx::data::ScriptedServices picks;
        const std::string exportDir = t.ctx.BaseDir + "export/";
        picks.pickFile(exportDir + "survey_of_the_olentangy_river_floodplain_2019_full_text.txt");
        vx::printsetup::VxExport ex(t.ctx.BaseDir, t.ctx.BaseDataDir, t.ctx.MnVelloxFile,
                                    vx::print::PrtCriteria(form.prtCrit), t.areas, picks.services(), &form);
        ex.ui().optText->setChecked(true);
        ex.chooseFile();
        ex.show();
        shoot(out + "/export" + suffix + ".png");
        ex.reject();
        writeTextFile(t.ctx.BaseDataDir + "spreadsheet.txt", "GENUS\r\nTilia\r\n");
        picks.pickFile(t.ctx.BaseDataDir + "spreadsheet.txt");
        vx::printsetup::VxImport im(t.ctx.BaseDir, t.ctx.BaseDataDir, t.ctx.MnVelloxFile, t.areas,
                                    picks.services(), &form);
        im.ui().optText->setChecked(true);
        im.chooseFile();
        im.show();
        shoot(out + "/import" + suffix + ".png");
        im.reject();
        // The window of the check before printing, beside the Print page.
        form.prtCrit = {};
        form.prtCrit.recNoHigh = t.labels().recordCount();
        print->ui().btnCheck->click();
        QTimer::singleShot(300, [&] {
          shoot(out + "/check" + suffix + ".png");
          for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == "vxcheck") w->close();
          form.closeForm();
        });
      });
    });
  });
  form.run();

  // The Add Label page on the add record, then on the template.
  {
    // The entry page's form saved its (empty) template for this file; this one shows ours.
    std::filesystem::remove(t.ctx.BaseDataDir + "sample.vxwtemplate");
    vx::xbase::Table& temp = t.area("templabels").table();
    while (temp.recordCount() < 2) temp.appendBlank();
    temp.set(1, "country", vx::xbase::Value("United States"));
    temp.set(1, "state", vx::xbase::Value("Ohio"));
    temp.set(1, "coll_last", vx::xbase::Value("Smith"));
    temp.set(2, "genus", vx::xbase::Value("Acer"));
    temp.set(2, "species", vx::xbase::Value("rubrum"));
    vx::labels::VelloxMain add(t.ctx, t.areas, qt.services());
    QTimer::singleShot(600, [&] {
      add.showPage(vx::labels::page::TempLabel);
      shoot(out + "/addlabel" + suffix + ".png");
      add.runKeyAction(vx::labels::KeyAction::PrevRecord);
      shoot(out + "/template" + suffix + ".png");
      add.closeForm();
    });
    add.run();
  }

  // The reference pages: Taxa on Quercus in species order, Genera, Families, Countries, and
  // the regions window over the Countries page.
  {
    vx::labels::VelloxMain ref(t.ctx, t.areas, qt.services());
    vx::reference::ReferencePages pages = vx::reference::installReferencePages(ref);
    pages.countries->regionsShown = [&](QWidget* w) {
      QTimer::singleShot(300, [&, w] {
        shoot(out + "/regions" + suffix + ".png");
        static_cast<vx::reference::RegionsBrowse*>(w)->accept();
      });
    };
    QTimer::singleShot(600, [&] {
      ref.showPage(vx::labels::page::Taxa);
      vx::xbase::WorkArea& taxa = t.area("taxa");
      taxa.setOrder("species");
      taxa.seek(vx::xbase::cp1252::upper(vx::labels::padToField(taxa, "genus", "Quercus") + "alba"));
      pages.taxa->refresh();
      shoot(out + "/taxa" + suffix + ".png");
      ref.showPage(vx::labels::page::Genera);
      shoot(out + "/genera" + suffix + ".png");
      ref.showPage(vx::labels::page::Families);
      shoot(out + "/families" + suffix + ".png");
      ref.showPage(vx::labels::page::Countries);
      t.area("countries").seek("UNITED STATES");
      pages.countries->refresh();
      shoot(out + "/countries" + suffix + ".png");
      pages.countries->showRegions();
      ref.closeForm();
    });
    ref.run();
  }
  return 0;
}
