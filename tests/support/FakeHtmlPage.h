#pragma once
// FakeHtmlPage: a stand-in for the HTML document the web browser control hands out once a page
// has loaded, answering the MSHTML interfaces a host walks. The document node holds two
// top-level nodes, a document type and the html element (the document element); the page has a
// number of links ("a" elements, the only ones getElementsByTagName finds) and no body. What is
// set on the nodes and links is recorded, and any one of the DOM calls that walk the top-level
// nodes can be made to fail. Single thread; the objects only count references and live as long
// as this one.

#include <windows.h>

#include <mshtml.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

class FakeHtmlPage {
public:
    // The calls of the walk over the top-level nodes.
    enum class Call {
        None,
        DocumentElement,
        ParentNode,
        FirstChild,
        NodeType,
        NodeName,
        NodeValue,
        PutNodeValue,
        NextSibling
    };

    struct Attribute {
        std::wstring name;
        std::wstring value;
        LONG flags = 0;
    };

    explicit FakeHtmlPage(int links);
    ~FakeHtmlPage();
    FakeHtmlPage(const FakeHtmlPage&) = delete;
    FakeHtmlPage& operator=(const FakeHtmlPage&) = delete;

    // The document as the control's get_Document gives it.
    IDispatch* Document();

    // From now on `call` fails with E_FAIL on every node (Call::None: nothing fails).
    void Fail(Call call) { m_failing = call; }

    // The value each top-level node holds now, in document order.
    std::vector<std::wstring> TopLevelValues() const;
    // The attributes set on each link, in the order they were set.
    std::vector<std::vector<Attribute>> LinkAttributes() const;
    // References to any of the page's objects handed out and not yet released.
    LONG References() const { return m_references; }

private:
    class Node;
    class Links;
    class HtmlDocument;
    bool Fails(Call call) const { return m_failing == call; }

    LONG m_references = 0;
    Call m_failing = Call::None;
    std::vector<std::unique_ptr<Node>> m_topLevel; // the document type, then the html element
    std::vector<std::unique_ptr<Node>> m_links;
    std::unique_ptr<Node> m_documentNode;
    std::unique_ptr<Links> m_linkCollection;
    std::unique_ptr<HtmlDocument> m_document;
};

} // namespace TestSupport
