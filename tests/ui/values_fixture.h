// Opening one resource in its editor the way the main window does, and
// reaching the editor's controls by name.
#pragma once

#include "harness.h"
#include "ui/editors/resourceeditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace korvane::test {

using Bytes = std::vector<std::uint8_t>;

class EditorTest : public ::testing::Test {
protected:
    void TearDown() override { main.host.Close(); }

    Patch& Doc() { return main.doc.PatchForUnconvertedCallers(); }

    // A new resource of the kind, or one a patch file brought with these bytes.
    int Add(std::uint8_t kind, std::optional<Bytes> data = std::nullopt, std::uint8_t index = 0)
    {
        if (!data)
            return Doc().AddResource(kind);
        Resource r;
        r.Kind = kind;
        r.Index = index;
        r.Length = static_cast<std::int16_t>(data->size());
        r.Data = data->empty() ? Bytes{0} : *data;
        return Doc().AppendRaw(r);
    }

    // Opens resource n as the main window does, from an unmodified patch.
    void Open(int n)
    {
        main.Rebuild(n);
        TheDoc().MarkSaved();
        OpenResourceEditor(n);
        ASSERT_NE(ActiveEditor(), nullptr);
    }

    template <class T = QLineEdit> T* Get(const QString& name)
    {
        T* w = ActiveEditor() ? ActiveEditor()->findChild<T*>(name) : nullptr;
        if (!w)
            ADD_FAILURE() << "no control " << name.toStdString();
        return w;
    }
    QAbstractButton* Button(const QString& name) { return Get<QAbstractButton>(name); }

    // The user empties the box and types the text.
    void Type(const QString& name, const QString& text)
    {
        QLineEdit* box = Get(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        TypeMore(box, text);
    }
    // Key presses carrying each character (QTest's own only knows ASCII).
    static void TypeMore(QWidget* box, const QString& text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &release);
        }
    }
    QString Text(const QString& name) { return Get(name)->text(); }
    // The titles of the messages shown so far, "|" between them.
    std::string Titles() const { return ui.Titles().join('|').toStdString(); }

    // What the resource holds, Length bytes.
    static Bytes Stored(int n)
    {
        const Resource& r = TheDoc().Patch().Res(n);
        return Bytes(r.Data.begin(), r.Data.begin() + r.Length);
    }

    ScriptedPlatform ui;
    FakeMainWindow main;
};

} // namespace korvane::test
