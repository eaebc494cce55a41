import { BrowserRouter, Route, Routes } from "react-router";
import { WelcomeScreen } from "./screens/WelcomeScreen";

export function App() {
  return (
    <BrowserRouter>
      <Routes>
        <Route path="/" element={<WelcomeScreen />} />
      </Routes>
    </BrowserRouter>
  );
}
